// Tests of the wait between polls: it puts out the console output and the
// line first, ends early on input from the keyboard or the line and
// otherwise lasts its time. Bounds are loose: a wait lasts at least its
// time, and "early" means well within a generous limit.
#include "platform/posix_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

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
int consoleFlushes = 0;
int LineHandle() { return lineHandle; }
bool LineHolds() { return lineHolds; }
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
  InputWait wait{FlushConsole, keyboard, {line, LineHandle, LineHolds}};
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

TEST_F(InputWaitTest, HungUpKeyboardIsNoLongerWatched) {
  ThrowingEnd end;
  terminal.HangUp();
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_GE(TimedWait(kShortWaitMs), kShortWaitMs - 1);
}

}  // namespace
}  // namespace platform
