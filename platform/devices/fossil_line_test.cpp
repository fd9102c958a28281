// FossilLine over sockets: inherited descriptors raw and speaking telnet, the
// descriptor given by the port parameter, a connection back to a listener,
// no line at all, and every way a FOSSIL_COM value can fail to open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>

#include "testing/fossil_line_fixture.h"

namespace platform {
namespace {

// Follows bytes from the door through the line's transmit buffer to a socket, and from the caller
// through the look-ahead to the kit. Most tests open port 1 on one end of a fresh socket pair and
// act as the caller on the other. Sent bytes stay in the buffer until it fills, a Flush, a waiting
// Receive or the end of the line, so tests flush before they read the caller's end. Only one port
// can be open at a time, which is why table rounds end their line before the next one opens. The
// remaining tests cover the choice of variable and the messages for values that do not open.
constexpr uint16_t kOpened = 0x1954;
constexpr uint16_t kPort = 1;  // COM2

struct SocketPair {
  int door = -1;
  int caller = -1;
};

class FossilSocketTest : public FossilLineTest {
 protected:
  SocketPair Pair() {
    int sv[2];
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    return {Keep(sv[0]), Keep(sv[1])};
  }
  // Opens COM2 on a fresh socket pair with FOSSIL_COM2=<form>:<door end>.
  SocketPair OpenPair(const std::string& form) {
    SocketPair p = Pair();
    SetLine("FOSSIL_COM2", form + ":" + std::to_string(p.door));
    EXPECT_EQ(line.Initialise(kPort), kOpened);
    return p;
  }
};

TEST_F(FossilSocketTest, FdLineCarriesBytesAsTheyAreButTheEnterKey) {
  SocketPair p = OpenPair("fd");
  EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
  // The length is given because the sixth byte is a NUL. On the way out CR LF and NUL pass
  // unchanged; the Enter rule is for input alone.
  SendBytes(line, kPort, std::string("hi\xff\r\n\0", 6));
  line.Flush();
  EXPECT_EQ(ReadBytes(p.caller, 6), std::string("hi\xff\r\n\0", 6));

  // Four bytes make three keys: the LF behind the CR belongs to Enter and must not follow as a key
  // of its own.
  WriteBytes(p.caller, "a\xff\r\n");
  EXPECT_EQ(ReceiveBytes(line, kPort, 2), "a\xff");
  EXPECT_EQ(ReceiveBytes(line, kPort, 1), "\r");
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
}

TEST_F(FossilSocketTest, PeekAnswersTheWaitingByteWithoutTakingIt) {
  SocketPair p = OpenPair("fd");
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  EXPECT_FALSE(FossilLineWatch().HoldsInput());
  WriteBytes(p.caller, "\xff");
  pollfd wait{FossilLineWatch().WaitHandle(), POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 5000), 1);
  // The byte 0xFF answers 0x00FF, which keeps it apart from 0xFFFF for no key.
  EXPECT_EQ(line.Peek(kPort), 0x00FF);
  // The byte stays on the socket, which wakes a wait by itself.
  EXPECT_FALSE(FossilLineWatch().HoldsInput());
  // A timeout of 0 asks for the state right now: the peeked byte still makes the socket readable.
  EXPECT_EQ(poll(&wait, 1, 0), 1);
  EXPECT_EQ(line.Peek(kPort), 0x00FF);
  EXPECT_EQ(line.Receive(kPort), 0xFF);
  EXPECT_FALSE(FossilLineWatch().HoldsInput());
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  // Once the line receives what was taken before a wait, the byte taken is off the socket.
  line.Flush();
  EXPECT_EQ(poll(&wait, 1, 0), 0);
}

TEST_F(FossilSocketTest, HeldBytesGoOnTheWireBeforeAnyWait) {
  struct Case {
    const char* name;
    std::function<void(Line&)> then;
  };
  const Case kCases[] = {
      {"Flush", [](Line& l) { l.Flush(); }},
      {"Deinitialise", [](Line& l) { l.Deinitialise(kPort); }},
      {"the end-of-run restore", [](Line&) { RestoreFossilLine(); }},
      {"Receive waiting for a key", [](Line& l) { (void)l.Receive(kPort); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SocketPair p = OpenPair("fd");
    SendBytes(line, kPort, "held");
    // Nothing may have left yet, otherwise the check after the action would prove nothing about
    // that action.
    EXPECT_EQ(ReadWaitingBytes(p.caller), "");
    // The key has to be there before the call, because Receive would otherwise wait with nobody
    // left to answer. The line still sends its held bytes first.
    if (std::string(c.name).starts_with("Receive")) WriteBytes(p.caller, "k");
    c.then(line);
    EXPECT_EQ(ReadBytes(p.caller, 4), "held");
    RestoreFossilLine();
  }
}

TEST_F(FossilSocketTest, AFullTransmitBufferFlushesItself) {
  SocketPair p = OpenPair("fd");
  std::string screen(kTransmitBufferSize, 'x');
  // Exactly one buffer's worth and no Flush: the last byte alone has to trigger the sending.
  SendBytes(line, kPort, screen);
  EXPECT_EQ(ReadBytes(p.caller, screen.size()), screen);
}

// The transmit room is what the buffer has left: a run that fills it goes
// on the wire at its end, one longer goes out each time it fills the
// buffer, and a line that is not open, or hung up, holds nothing.
TEST_F(FossilSocketTest, SentRunsGoOnTheWireExactlyWhenTheyFillTheBuffer) {
  SocketPair p = OpenPair("fd");
  // A port that is not open answers the special value and not a room of 0, which would look like a
  // full buffer.
  EXPECT_EQ(line.TransmitRoom(kPort + 1), Line::kNothingHeld);
  EXPECT_EQ(line.TransmitRoom(kPort), kTransmitBufferSize);
  SendBytes(line, kPort, "ab");
  EXPECT_EQ(line.TransmitRoom(kPort), kTransmitBufferSize - 2);
  // Together with the two bytes already held this fills the buffer to the last byte.
  const std::string rest(kTransmitBufferSize - 2, 'y');
  line.SendBytes(kPort, reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
  EXPECT_EQ(ReadWaitingBytes(p.caller), "ab" + rest) << "the run that filled the buffer";
  EXPECT_EQ(line.TransmitRoom(kPort), kTransmitBufferSize);

  const std::string longer(kTransmitBufferSize + 5, 'z');
  line.SendBytes(kPort, reinterpret_cast<const uint8_t*>(longer.data()), longer.size());
  // Of the size plus 5 bytes, the first full buffer goes out by itself. The last 5 stay held, so
  // the room is the size minus 5 until the flush.
  EXPECT_EQ(ReadWaitingBytes(p.caller), longer.substr(0, kTransmitBufferSize));
  EXPECT_EQ(line.TransmitRoom(kPort), kTransmitBufferSize - 5);
  line.Flush();
  EXPECT_EQ(ReadBytes(p.caller, 5), "zzzzz");

  close(p.caller);
  // Sending to the closed peer only fills the buffer; the flush is what meets the hang-up, and
  // from then on the line holds nothing.
  SendBytes(line, kPort, "v");
  line.Flush();
  EXPECT_EQ(line.Status(kPort) & 0x80, 0);
  EXPECT_EQ(line.TransmitRoom(kPort), Line::kNothingHeld);
}

TEST_F(FossilSocketTest, CarrierFollowsThePeerAndSendsAfterAHangUpAreHarmless) {
  SocketPair p = OpenPair("fd");
  EXPECT_EQ(FossilLineWatch().WaitHandle(), p.door);
  SendBytes(line, kPort, "before");
  line.Flush();
  close(p.caller);
  // No Peek or wait comes before this, so Status has to look at the socket itself to find the peer
  // gone.
  EXPECT_EQ(line.Status(kPort) & 0x80, 0);
  // A socket with its peer gone never raises SIGPIPE; the test would die.
  for (int i = 0; i < 4; ++i) SendBytes(line, kPort, std::string(kTransmitBufferSize, 'y'));
  line.Flush();
  EXPECT_EQ(line.Status(kPort) & 0x80, 0);
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  // Returns 0 at once; a Receive that waited here would never end, since no key can come any more.
  EXPECT_EQ(line.Receive(kPort), 0);
  // A wait must not wake at once, again and again, on a line that hung up.
  EXPECT_EQ(FossilLineWatch().WaitHandle(), -1);
}

TEST_F(FossilSocketTest, AWriteThatFindsThePeerGoneDropsTheCarrier) {
  SocketPair p = OpenPair("fd");
  EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
  close(p.caller);
  // Each round fills the whole buffer, so the writes happen without a Flush and meet the closed
  // peer by themselves.
  for (int i = 0; i < 4; ++i) SendBytes(line, kPort, std::string(kTransmitBufferSize, 'y'));
  EXPECT_EQ(line.Status(kPort) & 0x80, 0);
}

TEST_F(FossilSocketTest, TheInheritedDescriptorStaysOpenAfterDeinitialise) {
  SocketPair p = OpenPair("fd");
  line.Deinitialise(kPort);
  // F_GETFD fails with -1 on a closed descriptor, so any other answer shows that it is still open.
  EXPECT_NE(fcntl(p.door, F_GETFD), -1);
  WriteBytes(p.door, "board");
  EXPECT_EQ(ReadBytes(p.caller, 5), "board");
}

TEST_F(FossilSocketTest, TelnetLineHidesTelnetFromTheKit) {
  SocketPair p = OpenPair("telnet");
  // The twelve bytes are a request to turn echo on (3), "a" with CR NUL (3), "b" with CR LF (3), a
  // doubled 0xFF (2) and "c" (1). They give six keys. The literal is split where the next letter
  // would be read as part of a hex escape.
  WriteBytes(p.caller, std::string("\xff\xfd\x01"
                                   "a\r\0b\r\n\xff\xff"
                                   "c",
                                   12));
  EXPECT_EQ(ReceiveBytes(line, kPort, 5), "a\rb\r\xff");
  EXPECT_EQ(ReceiveBytes(line, kPort, 1), "c");
  // The request DO ECHO is answered with WILL ECHO on the wire, and neither is seen by the kit.
  EXPECT_EQ(ReadBytes(p.caller, 3), "\xff\xfb\x01");

  // The Enter key split across two reads of the kit.
  WriteBytes(p.caller, "x\r");
  EXPECT_EQ(ReceiveBytes(line, kPort, 2), "x\r");
  WriteBytes(p.caller, "\ny");
  EXPECT_EQ(ReceiveBytes(line, kPort, 1), "y");

  SendBytes(line, kPort,
            "\xff"
            "d");
  line.Flush();
  // A data byte 0xFF is doubled on the way out, so two bytes sent become three on the wire.
  EXPECT_EQ(ReadBytes(p.caller, 3),
            "\xff\xff"
            "d");
}

TEST_F(FossilSocketTest, OnlyNegotiationIsNoKey) {
  SocketPair p = OpenPair("telnet");
  WriteBytes(p.caller, "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0");
  pollfd wait{FossilLineWatch().WaitHandle(), POLLIN, 0};
  // The descriptor is readable although no key will come of it, so a wake-up alone must not be
  // taken for a key.
  ASSERT_EQ(poll(&wait, 1, 5000), 1);
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  EXPECT_FALSE(FossilLineWatch().HoldsInput());
  // The offer WILL for option 0x1F is turned down with DONT for the same option.
  EXPECT_EQ(ReadBytes(p.caller, 3), "\xff\xfe\x1f");
}

TEST_F(FossilSocketTest, PortFormsUseThePortParameterAsDescriptor) {
  for (const char* form : {"fd:PORT", "telnet:PORT"}) {
    SCOPED_TRACE(form);
    SocketPair p = Pair();
    // Port 59 is the door's port parameter 60.
    ASSERT_EQ(dup2(p.door, 60), 60);
    Keep(60);
    SetLine("FOSSIL_COM", form);
    ASSERT_EQ(line.Initialise(59), kOpened);
    // The port stays 59 in these calls although the descriptor is 60; the descriptor number only
    // says where the line opens.
    SendBytes(line, 59, "ok");
    line.Flush();
    EXPECT_EQ(ReadBytes(p.caller, 2), "ok");
    RestoreFossilLine();
    close(60);
  }
}

TEST_F(FossilSocketTest, TcpConnectsBackToTheBoard) {
  int listener = Keep(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  SetLine("FOSSIL_COM2", "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  // The listen queue completes the connection, so Initialise can return before the board's side
  // has called accept.
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  int board = Keep(accept(listener, nullptr, nullptr));
  ASSERT_GE(board, 0);
  EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
  SendBytes(line, kPort, "door\xff");
  line.Flush();
  EXPECT_EQ(ReadBytes(board, 5), "door\xff");
  WriteBytes(board, "key");
  EXPECT_EQ(ReceiveBytes(line, kPort, 3), "key");
  // The door's own socket is closed when the port is released.
  line.Deinitialise(kPort);
  char c;
  // A read of 0 is the end of the stream: unlike an inherited descriptor, a socket the line made
  // itself is closed with it.
  EXPECT_EQ(read(board, &c, 1), 0);
}

TEST_F(FossilSocketTest, NoLineOpensWithoutACarrier) {
  SetLine("FOSSIL_COM2", "none");
  // Opening succeeds even without a line behind it; only the carrier bit tells the kit that nobody
  // is there.
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  EXPECT_EQ(line.Status(kPort) & 0x80, 0);
  SendBytes(line, kPort, "nobody");
  line.Flush();
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  EXPECT_EQ(line.Receive(kPort), 0);
  EXPECT_EQ(FossilLineWatch().WaitHandle(), -1);
}

TEST_F(FossilSocketTest, NoLineSaysWhenTheCallIsRemote) {
  struct Case {
    bool none;  // else a socket
    uint16_t speed;
    std::string says;
  } const kCases[] = {
      {true, 2400,
       "fossil port 1: FOSSIL_COM2=none: none serves local calls only (connect speed 0 in "
       "EXITINFO.BBS), but EXITINFO.BBS gives connect speed 2400\n"},
      {true, 0, ""},
      {false, 2400, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.none ? "none" : "socket") + " at " + std::to_string(c.speed));
    SocketPair p = Pair();
    SetLine("FOSSIL_COM2", c.none ? "none" : "fd:" + std::to_string(p.door));
    ASSERT_EQ(line.Initialise(kPort), kOpened);
    StderrCapture errors;
    // Only the open port's speed counts, and the line says it at the end.
    line.NoteConnectSpeed(kPort + 1, 0);
    line.NoteConnectSpeed(kPort, c.speed);
    // If a note for another port counted, this last speed of 0 would replace 2400 and the expected
    // message would be missing.
    line.NoteConnectSpeed(kPort + 1, 0);
    EXPECT_EQ(line.Status(kPort) & 0x80, c.none ? 0 : 0x80);
    // The message comes when the port is released, so the capture has to run until after this
    // call.
    line.Deinitialise(kPort);
    EXPECT_EQ(errors.Stop(), c.says);
  }
}

TEST_F(FossilSocketTest, BadValuesSayWhyInOneLine) {
  int device = Keep(open("/dev/null", O_RDWR));
  int refused = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binds without listening, reads the number the kernel chose and closes the socket, which yields
  // a port where a connection is refused.
  bind(refused, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(refused, reinterpret_cast<sockaddr*>(&address), &length);
  std::string closedPort = std::to_string(ntohs(address.sin_port));
  close(refused);
  // Counts up from 500 to the first number that is not an open descriptor, so the row does not
  // depend on what the test process has open.
  int notOpen = 500;
  while (fcntl(notOpen, F_GETFD) != -1) ++notOpen;

  struct Case {
    std::string variable;  // empty: nothing set
    std::string value;
    uint16_t port;
    std::string says;
  };
  // The last row has no variable set: port 250 looks for FOSSIL_COM251, one higher than the port,
  // then for FOSSIL_COM, and then tries the device /dev/ttyS250.
  const Case kCases[] = {
      {"FOSSIL_COM2", "serial", kPort, "FOSSIL_COM2=serial: unknown line"},
      {"FOSSIL_COM2", "fd:" + std::to_string(notOpen), kPort,
       "descriptor " + std::to_string(notOpen) + " is not open"},
      {"FOSSIL_COM2", "fd:3x", kPort, "bad descriptor number"},
      {"FOSSIL_COM2", "telnet:", kPort, "bad descriptor number"},
      {"FOSSIL_COM2", "fd:" + std::to_string(device), kPort, "neither a socket nor a terminal"},
      {"FOSSIL_COM2", "/no/such/device", kPort, "/no/such/device: No such file or directory"},
      {"FOSSIL_COM2", "/dev/null", kPort, "not a terminal device"},
      {"FOSSIL_COM2", "tcp:127.0.0.1", kPort, "expected tcp:HOST:PORT"},
      {"FOSSIL_COM2", "tcp:127.0.0.1:" + closedPort, kPort, "Connection refused"},
      {"FOSSIL_COM", "none", 65535, "fossil port 65535: no such port"},
      {"FOSSIL_COM", "fd:PORT", 65535, "no such port"},
      {"", "", 250, "FOSSIL_COM251 and FOSSIL_COM unset, /dev/ttyS250: No such file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.variable + "=" + c.value);
    if (!c.variable.empty()) SetLine(c.variable, c.value);
    StderrCapture errors;
    EXPECT_NE(line.Initialise(c.port), kOpened);
    std::string said = errors.Stop();
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    // The first line break has to be the last character, which rules out a second line.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    // Every other request on the port that did not open is harmless.
    EXPECT_EQ(line.Status(c.port), 0);
    EXPECT_EQ(line.Peek(c.port), 0xFFFF);
    EXPECT_EQ(line.Receive(c.port), 0);
    SendBytes(line, c.port, "x");
    line.Flush();
    line.Deinitialise(c.port);
    EXPECT_EQ(FossilLineWatch().WaitHandle(), -1);
    // The last row needs FOSSIL_COM unset, and the two rows before it set it.
    if (!c.variable.empty()) UnsetLine(c.variable);
  }
}

TEST_F(FossilSocketTest, ThePortsOwnVariableWinsOverTheCommonOne) {
  SetLine("FOSSIL_COM", "serial");
  SetLine("FOSSIL_COM2", "none");
  EXPECT_EQ(line.Initialise(kPort), kOpened);
  // Port 1 has to be released first, since a second port is refused while one is open and the next
  // message would be a different one.
  RestoreFossilLine();

  {
    StderrCapture errors;
    // Port 2 would use FOSSIL_COM3, which this test does not set, so the common variable decides
    // and its bad value is reported.
    EXPECT_NE(line.Initialise(2), kOpened);
    EXPECT_NE(errors.Stop().find("FOSSIL_COM=serial"), std::string::npos);
  }

  SetLine("FOSSIL_COM", "none");
  SetLine("FOSSIL_COM2", "serial");
  StderrCapture errors;
  // A bad value in the port's own variable is an error; the line does not fall back to the common
  // one, although "none" would open.
  EXPECT_NE(line.Initialise(kPort), kOpened);
  EXPECT_NE(errors.Stop().find("FOSSIL_COM2=serial"), std::string::npos);
}

TEST_F(FossilSocketTest, OtherPortsStayHarmlessWhileOneIsOpen) {
  SocketPair p = OpenPair("fd");
  // Initialising the port that is already open answers as opened again; only a different port is
  // refused.
  EXPECT_EQ(line.Initialise(kPort), kOpened);
  {
    StderrCapture errors;
    EXPECT_NE(line.Initialise(4), kOpened);
    EXPECT_NE(errors.Stop().find("port 1 is already open"), std::string::npos);
  }
  // Bytes for port 4 must not slip into the open line's buffer, where the flush would send them to
  // the caller.
  SendBytes(line, 4, "elsewhere");
  line.Flush();
  EXPECT_EQ(line.Status(4), 0);
  WriteBytes(p.caller, "k");
  EXPECT_EQ(line.Peek(4), 0xFFFF);
  // Releasing a port that never opened must leave port 1 alone, which the key and the carrier
  // below confirm.
  line.Deinitialise(4);
  EXPECT_EQ(ReadWaitingBytes(p.caller), "");
  EXPECT_EQ(ReceiveBytes(line, kPort, 1), "k");
  EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
}

}  // namespace
}  // namespace platform
