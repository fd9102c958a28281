// Tests of the wait between polls: it puts out the console output and the
// line first, ends early on input from the keyboard or the line and
// otherwise lasts its time. Bounds are loose: a wait lasts at least its
// time, and "early" means well within a generous limit.
#include "platform/posix_wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <vector>

#include "platform/posix_clock.h"
#include "testing/fake_platform.h"
#include "testing/pseudo_terminal.h"

namespace platform {
namespace {

// A wait that should end early ends within this; one that should last its
// time is given far less.
constexpr uint32_t kLongWaitMs = 60000;
constexpr uint64_t kEarlyMs = 30000;
constexpr uint32_t kShortWaitMs = 200;

// The stand-ins of these tests: the line's descriptor and held bytes set by
// hand, and the console output's flushes counted.
int lineHandle = -1;
bool lineHolds = false;
int linePollMs = -1;
std::vector<short> lineSaw;  // what every wait told the line
int consoleFlushes = 0;
int LineHandle() { return lineHandle; }
bool LineHolds() { return lineHolds; }
int LinePollMs() { return linePollMs; }
void LineWaited(short revents) { lineSaw.push_back(revents); }
void FlushConsole() { ++consoleFlushes; }

class CountingLine : public Line {
 public:
  uint16_t Initialise(uint16_t) override { return 0x1954; }
  void Deinitialise(uint16_t) override {}
  uint16_t Status(uint16_t) override { return 0x80; }
  void Send(uint16_t, uint8_t) override {}
  uint8_t Receive(uint16_t) override { return 0; }
  uint16_t Peek(uint16_t) override { return 0xFFFF; }
  void Flush() override { ++flushes; }
  int flushes = 0;
};

class InputWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(terminal.slave, 0);
    ASSERT_TRUE(keyboard.StartRawMode());
    lineHandle = -1;
    lineHolds = false;
    linePollMs = -1;
    lineSaw.clear();
    consoleFlushes = 0;
  }
  void TearDown() override { keyboard.RestoreMode(); }

  // How long one WaitForInput(maxMs, watchLine) lasts.
  uint64_t TimedWait(uint32_t maxMs, bool watchLine = true) {
    uint64_t start = MonotonicMilliseconds();
    wait.WaitForInput(maxMs, watchLine);
    return MonotonicMilliseconds() - start;
  }

  PseudoTerminal terminal;
  TerminalKeyboard keyboard{terminal.slave};
  CountingLine line;
  InputWait wait{FlushConsole, keyboard, {line, LineHandle, LineHolds, LinePollMs, LineWaited}};
};

TEST_F(InputWaitTest, WaitLastsItsTimeWithoutInput) {
  uint64_t elapsed = TimedWait(kShortWaitMs);
  EXPECT_GE(elapsed, kShortWaitMs - 1);
  EXPECT_EQ(consoleFlushes, 1) << "a wait puts the held console output out first";
  EXPECT_EQ(line.flushes, 1) << "a wait puts the line's held bytes on the wire first";
}

TEST_F(InputWaitTest, KeyTypedDuringTheWaitEndsIt) {
  std::thread sysop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    terminal.Type("k");
  });
  uint64_t elapsed = TimedWait(kLongWaitMs);
  sysop.join();
  EXPECT_LT(elapsed, kEarlyMs);
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 'k');
}

TEST_F(InputWaitTest, HeldKeyEndsTheWaitAtOnce) {
  ASSERT_TRUE(terminal.Type("k"));
  ASSERT_TRUE(WaitReadable(terminal.slave));
  ASSERT_TRUE(keyboard.KeyWaiting());  // now decoded and held, the terminal drained
  EXPECT_LT(TimedWait(kLongWaitMs), kEarlyMs);
  EXPECT_EQ(consoleFlushes, 1);
  EXPECT_EQ(line.flushes, 1);
}

TEST_F(InputWaitTest, PendingEscapeCutsTheWaitToItsTimeOut) {
  ASSERT_TRUE(terminal.Type("\x1b"));
  ASSERT_TRUE(WaitReadable(terminal.slave));
  keyboard.KeyWaiting();  // takes the ESC, which now waits for the rest
  EXPECT_LT(TimedWait(kLongWaitMs), kEarlyMs);
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 27);
}

TEST_F(InputWaitTest, LineInputEndsTheWait) {
  struct Case {
    const char* name;
    bool holds;
    bool bytesOnTheDescriptor;
  };
  const Case kCases[] = {
      {"bytes the line already read", true, false},
      {"bytes on the line's descriptor", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    if (c.bytesOnTheDescriptor) {
      ASSERT_EQ(write(fds[1], "x", 1), 1);
    }
    lineHandle = fds[0];
    lineHolds = c.holds;
    EXPECT_LT(TimedWait(kLongWaitMs), kEarlyMs);
    // A local call leaves the line out: its unread bytes must not end waits.
    EXPECT_GE(TimedWait(kShortWaitMs, false), kShortWaitMs - 1);
    close(fds[0]);
    close(fds[1]);
  }
}

// A wait has no timeout of its own: only the kit's limit, a pending
// Escape or a line whose carrier the descriptor does not report (a modem's
// DCD, polled at most once a second) give it one; the soonest wins.
TEST(WaitTimeout, OnlyWhatNeedsATimerGivesOne) {
  struct Case {
    const char* name;
    uint32_t maxMs;
    int escapeLimitMs;
    int carrierPollMs;
    int timeout;
  };
  constexpr uint32_t kNone = Wait::kNoTimeLimit;
  const Case kCases[] = {
      {"a key, on a line that reports its hang-up", kNone, -1, -1, -1},
      {"a key, on a modem line", kNone, -1, 1000, 1000},
      {"a key, with an Escape pending", kNone, 180, -1, 180},
      {"a pause", 1100, -1, -1, 1100},
      {"a pause's short rest on a modem line", 300, -1, 1000, 300},
      {"a pause on a modem line", 5000, -1, 1000, 1000},
      {"an Escape sooner than the pause", 1100, 0, 1000, 0},
      {"a limit beyond what poll takes", kNone - 1, -1, -1, INT_MAX},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WaitTimeoutMs(c.maxMs, c.escapeLimitMs, c.carrierPollMs), c.timeout);
  }
}

// The line learns what the wait saw on its descriptor: bytes, the other
// side gone, or nothing; a wait that left the line out tells it nothing.
TEST_F(InputWaitTest, TheLineIsToldWhatTheWaitSawOnIt) {
  struct Case {
    const char* name;
    bool bytes;
    bool closeOtherSide;
    short saw;  // what the line was told, of POLLIN and POLLRDHUP
  };
  const Case kCases[] = {
      {"bytes", true, false, POLLIN},
      {"the peer gone", false, true, POLLIN | POLLRDHUP},
      {"nothing", false, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    if (c.bytes) {
      ASSERT_EQ(write(pair[1], "x", 1), 1);
    }
    if (c.closeOtherSide) close(pair[1]);
    lineHandle = pair[0];
    lineSaw.clear();
    TimedWait(c.bytes || c.closeOtherSide ? kLongWaitMs : 10);
    ASSERT_EQ(lineSaw.size(), 1u);
    EXPECT_EQ(lineSaw[0] & (POLLIN | POLLRDHUP), c.saw);
    TimedWait(10, false);
    EXPECT_EQ(lineSaw.size(), 1u);
    close(pair[0]);
    if (!c.closeOtherSide) close(pair[1]);
  }
}

// A line whose carrier must be polled cuts a wait without a limit to its
// interval, and only while the wait watches it.
TEST_F(InputWaitTest, AModemLineEndsAnOpenWaitAtItsPollInterval) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  lineHandle = fds[0];
  linePollMs = 50;
  EXPECT_LT(TimedWait(Wait::kNoTimeLimit), kEarlyMs);
  EXPECT_EQ(lineSaw, std::vector<short>{0});
  EXPECT_GE(TimedWait(kShortWaitMs, false), kShortWaitMs - 1);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(InputWaitTest, HungUpKeyboardIsNoLongerWatched) {
  ThrowingEnd end;
  terminal.HangUp();
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_GE(TimedWait(kShortWaitMs), kShortWaitMs - 1);
}

}  // namespace
}  // namespace platform
