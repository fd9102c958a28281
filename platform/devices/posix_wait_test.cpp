// Tests of the wait between polls: it flushes the console output and the
// line first, ends early on input from the keyboard or the line and
// otherwise lasts its time. Bounds are loose: a wait lasts at least its
// time, and "early" means well within a generous limit.
#include "platform/devices/posix_wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <vector>

#include "platform/posix/console_output.h"
#include "platform/posix/posix_clock.h"
#include "testing/fake_platform.h"
#include "testing/memory_files.h"
#include "testing/process_wait.h"
#include "testing/pseudo_terminal.h"

namespace platform {
namespace {

// A wait that should end early ends within this; one that should last its
// time is given far less.
constexpr uint32_t kLongWaitMs = 60000;
constexpr uint64_t kEarlyMs = 30000;
constexpr uint32_t kShortWaitMs = 200;

// The stand-ins of these tests: a line whose descriptor and held bytes are
// set by hand and whose flushes are counted, and a local screen that counts
// the writes of its held bytes.
class CountingLine : public Line, public WatchedLine {
 public:
  uint16_t Initialise(uint16_t) override { return 0x1954; }
  void Deinitialise(uint16_t) override {}
  uint16_t Status(uint16_t) override { return 0x80; }
  void Send(uint16_t, uint8_t) override {}
  void SendBytes(uint16_t, const uint8_t*, std::size_t) override {}
  std::size_t TransmitRoom(uint16_t) override { return kNothingHeld; }
  uint8_t Receive(uint16_t) override { return 0; }
  uint16_t Peek(uint16_t) override { return 0xFFFF; }
  void Flush() override { ++flushes; }
  int WaitHandle() const override { return handle; }
  bool HoldsInput() const override { return holds; }
  int CarrierPollMs() const override { return pollMs; }

  int flushes = 0;
  int handle = -1;
  bool holds = false;
  int pollMs = -1;
};

class CountingScreen final : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    if (h == kStandardOutput) ++writes;
    return inner_.Write(h, bytes, size);
  }
  int writes = 0;
};

class InputWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(terminal.slave, 0);
    ASSERT_TRUE(keyboard.StartRawMode());
    order.SetLocalScreen(&held);
    order.SetLine(&line);
    const uint8_t shown = 's';
    held.Write(kStandardOutput, &shown, 1);
  }
  void TearDown() override { keyboard.RestoreMode(); }

  // How long one WaitForInput(maxMs, watchLine) lasts.
  uint64_t TimedWait(uint32_t maxMs, bool watchLine = true) {
    uint64_t start = MonotonicMilliseconds();
    wait.WaitForInput(maxMs, watchLine);
    return MonotonicMilliseconds() - start;
  }

  PseudoTerminal terminal;
  TerminalKeyboard keyboard{terminal.slave, PosixClock()};
  CountingLine line;
  MemoryFiles disk;
  CountingScreen screen{disk};
  HeldConsoleFiles held{screen};
  OutputOrder order;
  InputWait wait{order, keyboard, line};
};

TEST_F(InputWaitTest, WaitLastsItsTimeWithoutInput) {
  uint64_t elapsed = TimedWait(kShortWaitMs);
  EXPECT_GE(elapsed, kShortWaitMs - 1);
  EXPECT_EQ(screen.writes, 1) << "a wait flushes the held console output first";
  EXPECT_EQ(line.flushes, 1) << "a wait puts the line's held bytes on the wire first";
}

TEST_F(InputWaitTest, KeyTypedDuringTheWaitEndsIt) {
  // The key is typed once the wait sleeps in its poll (under emulation,
  // where /proc shows the emulator's calls, a few seconds into it).
  const pid_t waiter = getpid();
  std::thread sysop([&] {
    e2e::WaitForPoll(waiter, e2e::PollKind::kTimed, 5000);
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
  EXPECT_EQ(screen.writes, 1);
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
    line.handle = fds[0];
    line.holds = c.holds;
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

// A line whose carrier must be polled cuts a wait without a limit to its
// interval, and only while the wait watches it.
TEST_F(InputWaitTest, AModemLineEndsAnOpenWaitAtItsPollInterval) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  line.handle = fds[0];
  line.pollMs = 50;
  EXPECT_LT(TimedWait(Wait::kNoTimeLimit), kEarlyMs);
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
