// Key input with the sysop's real terminal as the local keyboard: a
// pseudo-terminal in raw mode through the terminal keyboard and its decoder,
// against the caller's bytes on the fake line, so the kit's key rules are
// seen to hold for what a terminal sends.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "doorkit/key_input.h"
#include "platform/devices/terminal_keyboard.h"
#include "platform/posix/posix_clock.h"
#include "testing/fake_platform.h"
#include "testing/kit_fixtures.h"
#include "testing/pseudo_terminal.h"

namespace {

// A local ESC goes first even while the caller's bytes wait, so they
// complete its sequence; Alt with a letter is the PC's extended pair, which
// the key table turns into 209, 210, 211 for T, C and J and ignores for the
// other letters.
TEST(KeyInput, TerminalKeysAgainstTheCallersWaitingBytes) {
  struct Case {
    const char* name;
    std::string typed;   // on the local terminal, all at once
    std::string remote;  // waiting on the caller's line from the start
    std::vector<int> codes;
  };
  const Case kCases[] = {
      {"local ESC with the caller's [A waiting", "\x1b", "[A", {200}},
      {"local ESC with the caller's [B waiting", "\x1b", "[Bz", {208, 'z'}},
      {"Alt-T", "\x1bt", "", {209}},
      {"Alt-C, shifted",
       "\x1b"
       "C",
       "",
       {210}},
      {"Alt-J", "\x1bj", "", {211}},
      {"Alt-Q has no code", "\x1bq", "", {255}},
      {"Alt-T before the caller's key", "\x1bt", "x", {209, 'x'}},
      {"local Up", "\x1b[A", "", {200}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit_test::CallKit run;
    platform::PseudoTerminal terminal;
    ASSERT_GE(terminal.slave, 0);
    platform::TerminalKeyboard keyboard(terminal.slave, platform::PosixClock());
    ASSERT_TRUE(keyboard.StartRawMode());
    platform::ThePlatform().keyboard = &keyboard;
    if (!c.remote.empty()) run.line.Deliver(c.remote, 0);
    ASSERT_TRUE(terminal.Type(c.typed));
    ASSERT_TRUE(platform::WaitReadable(terminal.slave));

    std::vector<int> codes;
    std::optional<int> ended = platform::RunToEnd([&] {
      for (std::size_t i = 0; i < c.codes.size(); ++i) codes.push_back(ReadKeyCode());
    });
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(run.line.Peek(0), 0xFFFF) << "a caller's byte is left over";
    keyboard.RestoreMode();
  }
}

}  // namespace
