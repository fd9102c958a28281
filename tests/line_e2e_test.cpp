// The built door on the real line backends. A telnet peer (telnet:3) whose
// negotiation, subnegotiation and other commands, CR NUL and CR LF never
// reach the kit as keys, and whose screen's 255 bytes arrive as IAC IAC; a
// pseudo-terminal as the serial device, which works, has its carrier while
// its other side is open, and has the same terminal settings after the door
// as before, whichever way the door ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/terminal_settings.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kSaving;
using platform::SameSettings;
using namespace std::string_literals;

const std::string kScreen = "\x1b[1;36mWall\r\n";
const std::string IAC = "\xff";
const std::string kTelnet = "FOSSIL_COM2=telnet:3";

std::vector<std::string> Args(const DoorDirectory& dir) {
  return {"1", "2", dir.Prefix(), dir.Prefix()};
}

// The bytes the caller typed must come out as exactly this entry: anything
// of the telnet commands that leaked would be a key in it.
TEST(LineTelnet, CommandsNeverReachTheKitAsKeys) {
  struct Case {
    const char* name;
    std::string keys;
    std::string entry;
  };
  const Case kCases[] = {
      {"negotiation between keys",
       "a" + IAC + "\xfd\x01" + "b" + IAC + "\xfb\x1f" + "c" + IAC + "\xfe\x03" + "d" + IAC +
           "\xfc\x18" + "e\r",
       "abcde"},
      {"subnegotiation between keys",
       "a" + IAC + "\xfa\x1f\x00\x50\x00\x18"s + IAC + "\xf0" + "b" + IAC + "\xfa\x18\x00xterm" +
           IAC + "\xf0" + "c\r",
       "abc"},
      {"other commands", "a" + IAC + "\xf1" + "b" + IAC + "\xf6" + "c" + IAC + "\xf9" + "d\r",
       "abcd"},
      {"IAC IAC is the key 255, which the field ignores", "a" + IAC + IAC + "b\r", "ab"},
      {"CR NUL ends the entry as one CR", "xy\r\0"s, "xy"},
      {"CR LF ends the entry as one CR", "xy\r\n", "xy"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, Args(dir), {kTelnet});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    // The key after the entry ends the door's pauses at once.
    door.SendCaller(c.keys + "x");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), c.entry + "\r\n");
    EXPECT_TRUE(door.Local().ends_with(c.entry + kSaving + kFarewell)) << door.Local();
  }
}

// The pause after the saving message ends at once when a key waits: an LF
// or NUL behind the Enter key that leaked as a key would cut it short. Also
// when the CR ends one read and its partner starts the next.
TEST(LineTelnet, TheEnterKeysPartnerIsNoKey) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;  // sent once the door has taken the CR and shows the saving message
  };
  const Case kCases[] = {
      {"CR LF together", "q\r\n", ""},
      {"CR NUL together", "q\r\0"s, ""},
      {"LF in the next read", "q\r", "\n"},
      {"NUL in the next read", "q\r", "\0"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, Args(dir), {kTelnet});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    door.SendCaller(c.first);
    ASSERT_TRUE(door.WaitForCaller(kSaving));
    auto saved = std::chrono::steady_clock::now();
    if (!c.second.empty()) door.SendCaller(c.second);
    ASSERT_TRUE(door.WaitForCaller(kSaving + kClear));
    auto paused = std::chrono::steady_clock::now() - saved;
    // The pause is 1.10 s; a leaked key ends it within milliseconds.
    EXPECT_GE(paused, std::chrono::milliseconds(900));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), "q\r\n");
  }
}

TEST(LineTelnet, ByteFfOfTheScreenArrivesAsIacIac) {
  struct Case {
    const char* name;
    const char* line;
    std::string callerScreen;
  };
  const std::string screen =
      "A\xff"
      "B\xff\xff"
      "C\r\n";
  const Case kCases[] = {
      {"telnet doubles it", "FOSSIL_COM2=telnet:3",
       "A\xff\xff"
       "B\xff\xff\xff\xff"
       "C\r\n"},
      {"a raw socket sends it as it is", "FOSSIL_COM2=fd:3", screen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, screen, "");
    DoorSession door(dir, Args(dir), {c.line});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    door.SendCaller("\rx");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_TRUE(door.Caller().starts_with(kClear + c.callerScreen + kField)) << door.Caller();
    EXPECT_TRUE(door.Local().starts_with(kClear + screen + kField)) << "the local screen as is";
  }
}

// A pseudo-terminal pair: the door opens the slave by its name as its
// serial device, the test is the caller on the master.
class PtyLine {
 public:
  PtyLine() {
    char name[128] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
    name_ = name;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Settings a board could have left: a line discipline with echo and
    // line input, hang-up on close, 2400 bps, 7 bits even parity.
    termios t{};
    tcgetattr(slave_, &t);
    cfsetspeed(&t, B2400);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | HUPCL;
    t.c_cc[VMIN] = 4;
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~PtyLine() {
    HangUp();
    if (slave_ >= 0) close(slave_);
  }
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  std::string Setting() const { return "FOSSIL_COM2=" + name_; }
  bool Open() const { return !name_.empty(); }
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads the caller's side until it holds the text (false after the time).
  bool WaitFor(const std::string& text, int timeoutMs = 30000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{master_, POLLIN, 0};
      poll(&p, 1, 50);
      char buffer[4096];
      ssize_t n;
      while ((n = read(master_, buffer, sizeof buffer)) > 0) got_.append(buffer, n);
    }
    return true;
  }
  const std::string& Got() const { return got_; }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  // What the board reads on its side once the door has ended, in raw mode,
  // which the board's line-mode settings would hold back for a line end.
  std::string BoardReads() const {
    termios t = Settings();
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    std::string got;
    pollfd p{slave_, POLLIN, 0};
    while (poll(&p, 1, 500) > 0) {
      char buffer[256];
      ssize_t n = read(slave_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  std::string got_;
};

TEST(LinePty, ASerialRunOnAPseudoTerminalKeepsItsSettings) {
  struct Case {
    const char* name;
    std::string keys;  // the caller types these once the field is shown
    int signal;        // or the board ends the door with this signal
    int exitCode;
    std::string entries;
  };
  const Case kCases[] = {
      {"a saving run", "hi\r", 0, 0, "hi\r\n"},
      {"an aborting run", "\r", 0, 0, ""},
      {"ended by SIGTERM", "", SIGTERM, 255, ""},
      {"ended by SIGHUP", "", SIGHUP, 255, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PtyLine line;
    ASSERT_TRUE(line.Open());
    const termios before = line.Settings();
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, Args(dir), {line.Setting()});
    ASSERT_TRUE(line.WaitFor(kField)) << line.Got() << door.Local();
    EXPECT_FALSE(SameSettings(line.Settings(), before)) << "the door runs the line raw";
    if (c.signal != 0) {
      door.Signal(c.signal);
    } else {
      line.Send(c.keys + "x");  // the key after Enter ends the pauses at once
      ASSERT_TRUE(line.WaitFor(kFarewell)) << line.Got();
    }
    EXPECT_EQ(door.Wait(), c.exitCode);
    EXPECT_TRUE(SameSettings(line.Settings(), before)) << "the line's settings changed";
    EXPECT_EQ(dir.Read("pelnix.dat"), c.entries);
    if (c.signal == 0) {
      EXPECT_EQ(line.Got(), kClear + kScreen + kField + c.keys.substr(0, c.keys.size() - 1) +
                                (c.entries.empty() ? e2e::kAborting : kSaving) + kFarewell);
    }
  }
}

// What the caller typed behind Enter stays in the terminal for the board:
// the door's pauses see it waiting but do not read it.
TEST(LinePty, KeysBehindEnterStayForTheBoard) {
  PtyLine line;
  ASSERT_TRUE(line.Open());
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "");
  DoorSession door(dir, Args(dir), {line.Setting()});
  ASSERT_TRUE(line.WaitFor(kField)) << door.Local();
  line.Send("ab\rXYZ");
  ASSERT_TRUE(line.WaitFor(kFarewell)) << line.Got();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(dir.Read("pelnix.dat"), "ab\r\n");
  EXPECT_EQ(line.BoardReads(), "XYZ");
}

TEST(LinePty, TheCarrierFollowsTheOtherSide) {
  PtyLine line;
  ASSERT_TRUE(line.Open());
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "old\r\n");
  DoorSession door(dir, Args(dir), {line.Setting()});
  ASSERT_TRUE(line.WaitFor(kField)) << door.Local();
  line.Send("ab");
  ASSERT_TRUE(line.WaitFor(kField + "ab"));
  line.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.Local().ends_with(e2e::LossEnding(e2e::kHangUp))) << door.Local();
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
}

}  // namespace
