// Tests of the local keyboard over a pseudo-terminal and a pipe: raw mode
// set and put back (also after the break key, in a child process), the
// terminal's keys as PC keys (Alt with a letter too), the lone Escape
// waiting at once and always delivered, the break key, and the end of the
// keyboard's input in a remote and in a local call.
#include "platform/devices/terminal_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_end.h"
#include "platform/posix/restore_hooks.h"
#include "platform/tools/child_process.h"
#include "testing/fake_platform.h"
#include "testing/forked_child.h"
#include "testing/pseudo_terminal.h"

namespace platform {
namespace {

using namespace std::string_literals;

class TerminalKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(terminal.slave, 0);
    before = terminal.Settings();
  }

  // Reads as many keys as expected has.
  std::string ReadKeys(std::size_t count) {
    std::string keys;
    while (keys.size() < count) keys += static_cast<char>(keyboard.ReadKey());
    return keys;
  }

  // Polls KeyWaiting until it says yes, for at most a generous while,
  // waiting between as the kit does.
  bool KeyArrives() {
    for (int i = 0; i < 1000; ++i) {
      if (keyboard.KeyWaiting()) return true;
      keyboard.NoteWait();
      pollfd p = {terminal.slave, POLLIN, 0};
      poll(&p, 1, 10);
    }
    return false;
  }

  PseudoTerminal terminal;
  TerminalKeyboard keyboard{terminal.slave, PosixClock()};
  termios before = {};
};

TEST_F(TerminalKeyboardTest, RawModeForTheRunThenTheSettingsAsBefore) {
  ASSERT_TRUE(keyboard.StartRawMode());
  termios raw = terminal.Settings();
  EXPECT_FALSE(raw.c_lflag & ECHO);
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ISIG);
  EXPECT_FALSE(raw.c_iflag & ICRNL);
  EXPECT_FALSE(raw.c_iflag & IXON);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_FALSE(keyboard.StartRawMode()) << "a second start would save the raw settings";

  keyboard.RestoreMode();
  EXPECT_TRUE(SameSettings(terminal.Settings(), before));
  keyboard.RestoreMode();
  EXPECT_TRUE(SameSettings(terminal.Settings(), before));
}

TEST(TerminalKeyboard, PipeNeedsNoRawMode) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalKeyboard keyboard(fds[0], PosixClock());
  EXPECT_FALSE(keyboard.StartRawMode());
  close(fds[0]);
  close(fds[1]);
}

TEST_F(TerminalKeyboardTest, TerminalKeysArriveAsPcKeys) {
  struct Case {
    const char* name;
    std::string typed;
    std::string keys;
  };
  const Case kCases[] = {
      {"up", "\x1b[A", "\0\x48"s},
      {"down", "\x1b[B", "\0\x50"s},
      {"left", "\x1b[D", "\0\x4b"s},
      {"right, application mode", "\x1bOC", "\0\x4d"s},
      {"delete", "\x1b[3~", "\0\x53"s},
      {"ctrl-end", "\x1b[1;5F", "\0\x4f"s},
      {"F1", "\x1bOP", "\0\x3b"s},
      {"F12", "\x1b[24~", "\0\x86"s},
      {"letters", "ab", "ab"},
      {"enter is CR", "\r", "\r"},
      {"backspace is 8", "\x7f", "\x08"},
      {"ctrl-@", "\0"s, "\0\x03"s},
      {"unknown sequence, then a key", "\x1b[99~z", "z"},
      {"Alt-T", "\x1bt", "\0\x14"s},
      {"Alt-M, shifted", "\x1bM", "\0\x32"s},
  };
  ASSERT_TRUE(keyboard.StartRawMode());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(terminal.Type(c.typed));
    EXPECT_EQ(ReadKeys(c.keys.size()), c.keys);
  }
  // Nothing of any sequence was left behind as a key.
  ASSERT_TRUE(terminal.Type("."));
  EXPECT_EQ(ReadKeys(1), ".");
  keyboard.RestoreMode();
}

TEST_F(TerminalKeyboardTest, LoneEscapeIsTheEscapeKey) {
  ASSERT_TRUE(keyboard.StartRawMode());
  ASSERT_TRUE(terminal.Type("\x1b"));
  EXPECT_EQ(keyboard.ReadKey(), 27);
  ASSERT_TRUE(terminal.Type("x"));
  EXPECT_EQ(keyboard.ReadKey(), 'x');
  keyboard.RestoreMode();
}

// The ESC is reported as soon as it was read, while the decoder still holds
// it for the rest of a sequence, so a caller's key cannot overtake it; the
// key read then is whatever the ESC became, and never nothing.
TEST_F(TerminalKeyboardTest, LoneEscapeWaitsAtOnceAndIsAlwaysDelivered) {
  ASSERT_TRUE(keyboard.StartRawMode());
  ASSERT_TRUE(terminal.Type("\x1b"));
  ASSERT_TRUE(WaitReadable(terminal.slave));
  EXPECT_TRUE(keyboard.KeyWaiting()) << "at once, not after the hold";
  EXPECT_EQ(keyboard.ReadKey(), 27);
  EXPECT_FALSE(keyboard.KeyWaiting());

  // An ESC reported, then the rest of a sequence that is no key. If the rest
  // came within the hold, the sequence is dropped and the key is the no-key
  // pair 0, 0; if later, the ESC was the Escape key and the rest are keys of
  // their own. Either way the key reported stays waiting until it is read.
  ASSERT_TRUE(terminal.Type("\x1b"));
  keyboard.NoteWait();
  ASSERT_TRUE(WaitReadable(terminal.slave));
  ASSERT_TRUE(keyboard.KeyWaiting());
  ASSERT_TRUE(terminal.Type("[99~"));
  for (uint32_t waited = 0; waited < 4 * kLoneEscapeMs; waited += 10) {
    ASSERT_TRUE(keyboard.KeyWaiting());
    poll(nullptr, 0, 10);
  }
  std::string keys;
  for (int i = 0; i < 10 && keyboard.KeyWaiting(); ++i) {
    keys += static_cast<char>(keyboard.ReadKey());
  }
  EXPECT_TRUE(keys == "\0\0"s || keys == "\x1b[99~") << testing::PrintToString(keys);
  keyboard.RestoreMode();
}

// On a terminal that speaks UTF-8 a character typed is its one CP437 byte,
// and one CP437 lacks is no key; without UTF-8 every byte is a key.
TEST_F(TerminalKeyboardTest, Utf8CharactersArriveAsTheirCp437Bytes) {
  struct Case {
    const char* name;
    bool utf8;
    std::string typed;
    std::string keys;
  };
  const Case kCases[] = {
      {"e acute", true, "\u00e9", "\x82"},
      {"pound sign", true, "\u00a3", "\x9c"},
      {"light shade", true, "\u2591", "\xb0"},
      {"black square", true, "\u25a0", "\xfe"},
      {"double box corner", true, "\u2554", "\xc9"},
      {"no-break space", true, "\u00a0", "\xff"},
      {"among letters", true, "a\u00fcb",
       "a\x81"
       "b"},
      {"euro sign, which CP437 lacks", true, "x\u20acy", "xy"},
      {"emoji, which CP437 lacks", true, "x\U0001F600y", "xy"},
      {"a broken sequence, then a letter", true, "\xc3z", "z"},
      {"a byte that is no UTF-8", true, "\xffq", "q"},
      {"keys and sequences as before", true, "\x1b[A\x7f\r", "\0\x48\x08\r"s},
      {"without UTF-8, every byte", false, "\u00e9", "\xc3\xa9"},
  };
  ASSERT_TRUE(keyboard.StartRawMode());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    keyboard.TakeUtf8(c.utf8);
    ASSERT_TRUE(terminal.Type(c.typed));
    EXPECT_EQ(ReadKeys(c.keys.size()), c.keys);
  }
  // Nothing of any character was left behind as a key.
  ASSERT_TRUE(terminal.Type("."));
  EXPECT_EQ(ReadKeys(1), ".");
  keyboard.RestoreMode();
}

// A look that found nothing typed is trusted until the clock passes 20 ms or
// a wait comes; then the descriptor is asked again (the clock within a few
// hundred looks) and the key typed meanwhile is there, never lost.
TEST(TerminalKeyboard, EmptyLookIsTrustedUntilTwentyMsPassOrAWait) {
  constexpr int kLooks = 500;
  struct Case {
    const char* name;
    uint64_t advanceMs;
    bool wait;
    bool seen;
  };
  const Case kCases[] = {
      {"at once", 0, false, false},
      {"19 ms later", 19, false, false},
      {"20 ms later", 20, false, true},
      {"after a wait", 0, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FakeClock clock;
    clock.monotonicMs = 1000;
    TerminalKeyboard keyboard(fds[0], clock);
    EXPECT_FALSE(keyboard.KeyWaiting());
    ASSERT_EQ(write(fds[1], "k", 1), 1);
    clock.Advance(c.advanceMs);
    if (c.wait) {
      keyboard.NoteWait();
      EXPECT_TRUE(keyboard.KeyWaiting()) << "at the first look";
    }
    bool seen = false;
    for (int i = 0; i < kLooks && !seen; ++i) seen = keyboard.KeyWaiting();
    EXPECT_EQ(seen, c.seen);
    keyboard.NoteWait();
    EXPECT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), 'k');
    close(fds[0]);
    close(fds[1]);
  }
}

TEST_F(TerminalKeyboardTest, KeyWaitingLeavesTheKey) {
  ASSERT_TRUE(keyboard.StartRawMode());
  EXPECT_FALSE(keyboard.KeyWaiting());
  ASSERT_TRUE(terminal.Type("q"));
  ASSERT_TRUE(KeyArrives());
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 'q');
  EXPECT_FALSE(keyboard.KeyWaiting());
  keyboard.RestoreMode();
}

TerminalKeyboard* childKeyboard = nullptr;
void RestoreChildKeyboard() { childKeyboard->RestoreMode(); }

// Starts a child that reads keys from the terminal in raw mode as the run's
// keyboard, with the production end of the run; returns once it is reading.
// The child closes its copy of the terminal's master side, so that the
// terminal goes away when the test closes it.
pid_t StartReadingChild(PseudoTerminal& terminal, TerminalKeyboard& keyboard,
                        bool endOfInputEndsRun) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t child = ForkChild([&] {
    close(terminal.master);
    childKeyboard = &keyboard;
    if (!keyboard.StartRawMode()) _exit(1);
    AddRestoreHook(RestoreChildKeyboard);
    ThePlatform().end = &PosixProcessEnd();
    keyboard.SetEndOfInputEndsRun(endOfInputEndsRun);
    if (write(ready[1], "r", 1) != 1) _exit(1);
    for (;;) {
      if (keyboard.KeyWaiting()) keyboard.ReadKey();
      pollfd p = {keyboard.WaitHandle(), POLLIN, 0};
      poll(&p, 1, 10);
    }
  });
  close(ready[1]);
  char r;
  if (read(ready[0], &r, 1) != 1) child = -1;
  close(ready[0]);
  return child;
}

TEST_F(TerminalKeyboardTest, BreakKeyEndsTheRunWith255AndPutsTheTerminalBack) {
  pid_t child = StartReadingChild(terminal, keyboard, false);
  ASSERT_GT(child, 0);
  EXPECT_FALSE(terminal.Settings().c_lflag & ICANON) << "the child runs in raw mode";
  ASSERT_TRUE(terminal.Type("ab\x03"));
  EXPECT_EQ(WaitForChild(child, kWaitWithoutLimit).exitCode, 255);
  EXPECT_TRUE(SameSettings(terminal.Settings(), before));
}

TEST_F(TerminalKeyboardTest, HangUpInALocalCallEndsTheRunWith255) {
  pid_t child = StartReadingChild(terminal, keyboard, true);
  ASSERT_GT(child, 0);
  terminal.HangUp();
  EXPECT_EQ(WaitForChild(child, kWaitWithoutLimit).exitCode, 255);
}

TEST_F(TerminalKeyboardTest, HangUpInARemoteCallJustEndsTheLocalKeys) {
  ASSERT_TRUE(keyboard.StartRawMode());
  ThrowingEnd end;
  terminal.HangUp();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.WaitHandle(), -1) << "a wait must not watch a hung-up keyboard";
  keyboard.RestoreMode();
}

// Keys typed before the input ends are delivered, a pending Escape too;
// only then does a local call end.
TEST(TerminalKeyboard, KeysBeforeTheEndOfInputStillArrive) {
  struct Case {
    const char* name;
    bool endsRun;
  };
  const Case kCases[] = {{"remote call", false}, {"local call", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string_view typed = "a\x1b[Bb\x1b";
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(fds[1]);
    TerminalKeyboard keyboard(fds[0], PosixClock());
    keyboard.SetEndOfInputEndsRun(c.endsRun);
    ThrowingEnd end;
    std::string keys;
    try {
      for (int i = 0; i < 10; ++i) {
        if (keyboard.KeyWaiting()) keys += static_cast<char>(keyboard.ReadKey());
      }
      EXPECT_FALSE(c.endsRun) << "the run should have ended";
    } catch (const RunEnded& e) {
      EXPECT_TRUE(c.endsRun);
      EXPECT_EQ(e.exitCode, 255);
    }
    EXPECT_EQ(keys,
              "a\0\x50"
              "b\x1b"s);
    EXPECT_EQ(keyboard.WaitHandle(), -1);
    close(fds[0]);
  }
}

TEST(TerminalKeyboard, BreakKeyFromAPipeEndsTheRunToo) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x\x03y", 3), 3);  // the break key amid other keys
  TerminalKeyboard keyboard(fds[0], PosixClock());
  ThrowingEnd end;
  try {
    keyboard.KeyWaiting();
    ADD_FAILURE() << "the break key did not end the run";
  } catch (const RunEnded& e) {
    EXPECT_EQ(e.exitCode, 255);
  }
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace platform
