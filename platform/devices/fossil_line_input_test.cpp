// What FossilLine takes from the caller's descriptor: the Enter rule on a
// raw socket and a terminal, nothing beyond the kit's keys (the rest stays
// for the board), a carrier that stays while sent bytes wait unread, and
// the keepalive of a TCP line with the board's own options given back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/line/line_keepalive.h"
#include "testing/fossil_line_fixture.h"

namespace platform {
namespace {

// Runs one line on port 1 over descriptors the test made itself: socket pairs, loopback TCP and
// pseudo-terminals. The usual path is to set the variable, initialise the line, write as the
// caller, take keys through the line and end it by Deinitialise or RestoreFossilLine. The test
// keeps the door's end, so it can still read that end and query its options after the line has let
// go. Variables have to be set before the line opens, because the line applies them then. Table
// rounds end their line before the next one opens.
constexpr uint16_t kOpened = 0x1954;
constexpr uint16_t kPort = 1;

using namespace std::string_literals;

struct Ends {
  int door = -1;
  int caller = -1;
};

class FossilInputTest : public FossilLineTest {
 protected:
  // Both ends are local stream sockets, so what one side writes waits on the other without any
  // network in between.
  Ends UnixPair() {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    return {Keep(sv[0]), Keep(sv[1])};
  }
  // A connected loopback TCP pair: the door's end as a board accepted it.
  Ends TcpPair() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // The port is left at zero, so bind picks a free one; getsockname below reads back which one
    // to connect to.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int caller = Keep(socket(AF_INET, SOCK_STREAM, 0));
    // The kernel completes the connection into the listen queue, so connect returns before accept
    // is called and one thread can play both sides.
    EXPECT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int door = Keep(accept(listener, nullptr, nullptr));
    close(listener);
    return {door, caller};
  }
  // Port 1 is COM2, hence the variable. The assertion leaves only this helper when it fails; the
  // calling test goes on.
  void Open(const std::string& value) {
    SetLine("FOSSIL_COM2", value);
    ASSERT_EQ(line.Initialise(kPort), kOpened);
  }
  // Waits until the line has a byte for the kit, as the kit's polls do.
  bool WaitForKey() {
    // At most 100 rounds of 100 ms, so about ten seconds before the test gives up.
    for (int i = 0; i < 100; ++i) {
      // Peek comes before the poll because a byte already looked ahead may no longer be on the
      // descriptor. A waiting NUL answers 0, which still counts as a key; only 0xFFFF means none.
      if (line.Peek(kPort) != 0xFFFF) return true;
      // The handle is asked for anew each round, since it turns to -1 once the line has hung up;
      // poll ignores a negative descriptor and just times out.
      pollfd p{FossilLineWatch().WaitHandle(), POLLIN, 0};
      poll(&p, 1, 100);
    }
    return false;
  }
};

TEST_F(FossilInputTest, TheEnterKeyOnEveryLine) {
  struct Case {
    const char* name;
    std::string sent;
    std::string keys;
  };
  // For CR CR LF the first CR is an Enter of its own and the second takes the LF with it, which
  // leaves two CRs and the b. The s suffix keeps the bytes behind an embedded NUL, where a plain C
  // string would end.
  const Case kCases[] = {
      {"CR LF", "a\r\nb", "a\rb"},
      {"CR NUL", "a\r\0b"s, "a\rb"},
      {"a lone LF", "a\nb", "a\rb"},
      {"CR CR LF", "\r\r\nb", "\r\rb"},
      {"a NUL typed alone stays", "a\0b"s, "a\0b"s},
  };
  for (const char* form : {"fd", "telnet", "terminal"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(form) + ": " + c.name);
      int callerSide = -1;
      if (std::string(form) == "terminal") {
        int master = Keep(posix_openpt(O_RDWR | O_NOCTTY));
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        // The terminal form passes a device path, which the line opens itself; the other two forms
        // pass the number of a descriptor that is already open.
        Open(ptsname(master));
        callerSide = master;
      } else {
        Ends e = UnixPair();
        Open(std::string(form) + ":" + std::to_string(e.door));
        callerSide = e.caller;
      }
      // The bytes are written only after the line is open, so a terminal is already raw when they
      // arrive and does not turn CR into LF itself.
      WriteBytes(callerSide, c.sent);
      EXPECT_EQ(ReceiveBytes(line, kPort, c.keys.size()), c.keys);
      EXPECT_EQ(line.Peek(kPort), 0xFFFF);
      RestoreFossilLine();
    }
  }
}

// The kit peeks once behind Enter (its pause) and then ends: what it did not
// take is still on the descriptor for the board, Enter's LF partner aside.
TEST_F(FossilInputTest, WhatTheKitDidNotTakeStaysForTheBoard) {
  struct Case {
    const char* name;
    std::string form;
    std::string sent;
    std::function<void(Line&)> end;
  };
  // In the telnet row 0xFF 0xF1 is a command without data (IAC NOP), so it must not show up as a
  // key. That literal is split because the b would otherwise be read as another digit of the hex
  // escape.
  const Case kCases[] = {
      {"raw socket, Deinitialise", "fd", "ab\rXYZ", [](Line& l) { l.Deinitialise(kPort); }},
      {"raw socket, end-of-run restore", "fd", "ab\r\nXYZ", [](Line&) { RestoreFossilLine(); }},
      {"telnet, commands on the way", "telnet",
       "a\xff\xf1"
       "b\r\0XYZ"s,
       [](Line& l) { l.Deinitialise(kPort); }},
      {"a window's worth behind", "fd", "ab\r" + std::string(3000, 'X'),
       [](Line&) { RestoreFossilLine(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ends e = UnixPair();
    Open(c.form + ":" + std::to_string(e.door));
    WriteBytes(e.caller, c.sent);
    // Three keys come out in every row, although "ab\r\nXYZ" has four bytes before the X and the
    // telnet row has six.
    EXPECT_EQ(ReceiveBytes(line, kPort, 3), "ab\r");
    ASSERT_TRUE(WaitForKey());
    EXPECT_EQ(line.Peek(kPort), 'X');
    // The X has been peeked at but not received, so neither this flush nor the end of the line may
    // take it off the descriptor.
    line.Flush();
    c.end(line);
    // Everything from the first X on is expected back, so the LF or NUL behind Enter is not part
    // of it.
    std::string rest = c.sent.substr(c.sent.find('X'));
    EXPECT_EQ(ReadBytes(e.door, rest.size(), 500), rest);
  }
}

TEST_F(FossilInputTest, ATerminalLeavesTheByteBehindEnterUnread) {
  int master = Keep(posix_openpt(O_RDWR | O_NOCTTY));
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // The board's own descriptor keeps the terminal open after the line has let go, so the bytes
  // left there can still be read.
  int board = Keep(open(ptsname(master), O_RDWR | O_NOCTTY));
  Open(ptsname(master));
  WriteBytes(master, "ab\rXYZ");
  // The look-ahead byte is off the terminal: a wait must not sleep on it.
  ASSERT_TRUE(WaitForKey());
  // A socket can be peeked at in place, but a terminal gives up a byte only by a read, so here the
  // line itself has to hold it.
  EXPECT_TRUE(FossilLineWatch().HoldsInput());
  EXPECT_EQ(ReceiveBytes(line, kPort, 3), "ab\r");
  // A byte waits, which the kit's pause sees as a key, but it is not read.
  ASSERT_TRUE(WaitForKey());
  line.Deinitialise(kPort);
  termios raw{};
  tcgetattr(board, &raw);
  // Once the line has given the cooked settings back, XYZ without a line end would not be
  // readable. Raw mode releases it, and TCSANOW, unlike TCSAFLUSH, does not discard waiting input.
  cfmakeraw(&raw);
  tcsetattr(board, TCSANOW, &raw);
  EXPECT_EQ(ReadBytes(board, 3, 500), "XYZ");
}

TEST_F(FossilInputTest, TheCarrierStaysWhileSentBytesWaitUnread) {
  struct Case {
    const char* name;
    bool halfClose;  // else the caller closes altogether
  };
  for (const Case& c : {Case{"half-close", true}, Case{"close", false}}) {
    SCOPED_TRACE(c.name);
    Ends e = UnixPair();
    Open("fd:" + std::to_string(e.door));
    WriteBytes(e.caller, "hi\r");
    if (c.halfClose) {
      shutdown(e.caller, SHUT_WR);
    } else {
      close(e.caller);
    }
    for (char expected : std::string("hi\r")) {
      // The carrier is checked before each byte, so it must still be up when only the CR is left.
      EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
      ASSERT_TRUE(WaitForKey());
      EXPECT_EQ(line.Receive(kPort), static_cast<uint8_t>(expected));
    }
    // With the queue empty this look meets the end of the input, and only then may the carrier bit
    // go.
    EXPECT_EQ(line.Peek(kPort), 0xFFFF);
    EXPECT_EQ(line.Status(kPort) & 0x80, 0);
    RestoreFossilLine();
  }
}

int IntOption(int fd, int level, int name) {
  // Starts at -1 so that a failed query cannot pass for an option that is 0.
  int value = -1;
  socklen_t length = sizeof value;
  EXPECT_EQ(getsockopt(fd, level, name, &value, &length), 0);
  return value;
}

TEST_F(FossilInputTest, ATcpLineHasKeepaliveAndGivesTheBoardsOptionsBack) {
  struct Option {
    int level;
    int name;
    const char* what;
  };
  const Option kOptions[] = {
      {SOL_SOCKET, SO_KEEPALIVE, "SO_KEEPALIVE"},
      {IPPROTO_TCP, TCP_KEEPIDLE, "TCP_KEEPIDLE"},
      {IPPROTO_TCP, TCP_KEEPINTVL, "TCP_KEEPINTVL"},
      {IPPROTO_TCP, TCP_KEEPCNT, "TCP_KEEPCNT"},
      {IPPROTO_TCP, TCP_USER_TIMEOUT, "TCP_USER_TIMEOUT"},
  };
  struct Case {
    const char* name;
    std::function<void(Line&)> end;
    std::vector<int> during;  // in the order of kOptions
  };
  // Each expected figure differs from the board's value for the same option, for example 5 against
  // 300 for the idle time, so an option left untouched would show.
  const Case kCases[] = {
      {"Deinitialise, the figures from the environment",
       [](Line& l) { l.Deinitialise(kPort); },
       {1, 5, 2, 3, 7000}},
      {"end-of-run restore", [](Line&) { RestoreFossilLine(); }, {1, 5, 2, 3, 7000}},
  };
  SetLine("PELNIX_KEEPALIVE_IDLE", "5");
  SetLine("PELNIX_KEEPALIVE_INTERVAL", "2");
  SetLine("PELNIX_KEEPALIVE_COUNT", "3");
  SetLine("PELNIX_USER_TIMEOUT_MS", "7000");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ends e = TcpPair();
    // The board's own settings.
    const int board[] = {0, 300, 30, 4, 0};
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      ASSERT_EQ(setsockopt(e.door, kOptions[i].level, kOptions[i].name, &board[i], sizeof(int)), 0);
    }
    Open("telnet:" + std::to_string(e.door));
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      EXPECT_EQ(IntOption(e.door, kOptions[i].level, kOptions[i].name), c.during[i])
          << kOptions[i].what;
    }
    c.end(line);
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
      EXPECT_EQ(IntOption(e.door, kOptions[i].level, kOptions[i].name), board[i])
          << kOptions[i].what << " after the run";
    }
  }
}

TEST(KeepaliveFigures, EachVariableOrItsDefault) {
  struct Case {
    const char* name;
    const char* idle;
    KeepaliveFigures figures;
  };
  // Static, so that the lambda can read it without a capture while the loop changes it.
  static const char* idleValue = "";
  auto value = [](const char* name) -> std::string_view {
    return std::string_view(name) == "PELNIX_KEEPALIVE_IDLE" ? idleValue : "";
  };
  // The defaults add up: 60 seconds idle and 6 probes 10 seconds apart make 120 seconds, the same
  // as the user timeout of 120000 ms. A value such as "15s" is refused whole, not read as 15.
  const Case kCases[] = {
      {"unset: about two minutes", "", {60, 10, 6, 120000}},
      {"a number", "15", {15, 10, 6, 120000}},
      {"zero is no figure", "0", {60, 10, 6, 120000}},
      {"not a number", "15s", {60, 10, 6, 120000}},
      {"negative", "-5", {60, 10, 6, 120000}},
      {"too large", "999999999", {60, 10, 6, 120000}},
  };
  StderrCapture said;  // each value not taken says so
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    idleValue = c.idle;
    KeepaliveFigures f = KeepaliveFiguresFrom(value);
    EXPECT_EQ(f.idleSeconds, c.figures.idleSeconds);
    EXPECT_EQ(f.intervalSeconds, c.figures.intervalSeconds);
    EXPECT_EQ(f.count, c.figures.count);
    EXPECT_EQ(f.userTimeoutMs, c.figures.userTimeoutMs);
  }
}

// Each figure the kernel would refuse keeps its default on the socket and
// says so in one line; the largest it takes is set as it is.
TEST_F(FossilInputTest, AKeepaliveFigureTheKernelRefusesKeepsTheDefault) {
  struct Case {
    const char* variable;
    const char* value;
    int name;  // the TCP option the variable sets
    int onSocket;
    bool complains;
  };
  // The rows sit on both sides of each limit: 32767 is set and 32768 is not, 127 probes are set
  // and 128 are not, and 86400000 ms, which is 24 hours, is set while one more is not.
  const Case kCases[] = {
      {"PELNIX_KEEPALIVE_IDLE", "32767", TCP_KEEPIDLE, 32767, false},
      {"PELNIX_KEEPALIVE_IDLE", "32768", TCP_KEEPIDLE, 60, true},
      {"PELNIX_KEEPALIVE_IDLE", "40000", TCP_KEEPIDLE, 60, true},
      {"PELNIX_KEEPALIVE_IDLE", "0", TCP_KEEPIDLE, 60, true},
      {"PELNIX_KEEPALIVE_INTERVAL", "32767", TCP_KEEPINTVL, 32767, false},
      {"PELNIX_KEEPALIVE_INTERVAL", "32768", TCP_KEEPINTVL, 10, true},
      {"PELNIX_KEEPALIVE_COUNT", "127", TCP_KEEPCNT, 127, false},
      {"PELNIX_KEEPALIVE_COUNT", "128", TCP_KEEPCNT, 6, true},
      {"PELNIX_KEEPALIVE_COUNT", "200", TCP_KEEPCNT, 6, true},
      {"PELNIX_KEEPALIVE_COUNT", "6x", TCP_KEEPCNT, 6, true},
      {"PELNIX_USER_TIMEOUT_MS", "86400000", TCP_USER_TIMEOUT, 86400000, false},
      {"PELNIX_USER_TIMEOUT_MS", "86400001", TCP_USER_TIMEOUT, 120000, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    Ends e = TcpPair();
    SetLine(c.variable, c.value);
    // The capture spans the opening alone, since that is when a refused figure is reported.
    StderrCapture capture;
    Open("fd:" + std::to_string(e.door));
    const std::string said = capture.Stop();
    EXPECT_EQ(IntOption(e.door, IPPROTO_TCP, c.name), c.onSocket);
    if (c.complains) {
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find(std::string(c.variable) + "=" + c.value), std::string::npos) << said;
      // For an idle time of 32768 the line has to name "PELNIX_KEEPALIVE_IDLE=32768" and say
      // "keeping 60".
      EXPECT_NE(said.find("keeping " + std::to_string(c.onSocket)), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    line.Deinitialise(kPort);
    // Without this the refused count "6x" would still be set in the next row, which expects no
    // message at all.
    UnsetLine(c.variable);
  }
}

// The TCP options do not exist on a Unix socket, so the line must open without them and leave even
// the general keepalive switch at 0.
TEST_F(FossilInputTest, ASocketThatIsNotTcpKeepsItsOptions) {
  Ends e = UnixPair();
  Open("fd:" + std::to_string(e.door));
  EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
  EXPECT_EQ(IntOption(e.door, SOL_SOCKET, SO_KEEPALIVE), 0);
  line.Deinitialise(kPort);
  EXPECT_EQ(IntOption(e.door, SOL_SOCKET, SO_KEEPALIVE), 0);
}

}  // namespace
}  // namespace platform
