// The local keyboard when a `none` line's caller types on it (standard input
// handed over by the board, here a pipe): the Enter rule of the caller's
// line, and type-ahead behind Enter left unread for the board.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/devices/terminal_keyboard.h"
#include "platform/posix/posix_clock.h"

namespace platform {
namespace {

using namespace std::string_literals;

class CallerKeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(ends_), 0);
    keyboard_ = std::make_unique<TerminalKeyboard>(ends_[0], PosixClock());
    keyboard_->SetCallerTypesHere(true);
  }
  void TearDown() override {
    for (int fd : ends_) close(fd);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string ReadKeys(std::size_t count) {
    std::string keys;
    while (keys.size() < count) keys += static_cast<char>(keyboard_->ReadKey());
    return keys;
  }
  // What the pipe still holds for the board.
  std::string Left() {
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    char buffer[64];
    ssize_t n = read(ends_[0], buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

  int ends_[2] = {-1, -1};
  std::unique_ptr<TerminalKeyboard> keyboard_;  // on the pipe's reading end
};

TEST_F(CallerKeyboardTest, TheCallersEnterRuleApplies) {
  struct Case {
    const char* name;
    std::string typed;
    std::string keys;
  };
  const Case kCases[] = {
      {"CR LF", "a\r\nb", "a\rb"},
      {"CR NUL", "a\r\0b"s, "a\rb"},
      {"a lone LF", "a\nb", "a\rb"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    keyboard_->SetCallerTypesHere(true);
    Type(c.typed);
    EXPECT_EQ(ReadKeys(c.keys.size()), c.keys);
  }
}

TEST_F(CallerKeyboardTest, KeysBehindEnterStayForTheBoard) {
  Type("ab\rXYZ");
  EXPECT_EQ(ReadKeys(3), "ab\r");
  // The pause behind Enter sees a key waiting, and reads none.
  EXPECT_TRUE(keyboard_->KeyWaiting());
  EXPECT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(Left(), "XYZ");
}

TEST(TerminalKeyboardOfARemoteCall, KeepsLineFeedsAsTheyAre) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  TerminalKeyboard keyboard(ends[0], PosixClock());
  ASSERT_EQ(write(ends[1], "a\r\n", 3), 3);
  std::string keys;
  while (keys.size() < 3) keys += static_cast<char>(keyboard.ReadKey());
  EXPECT_EQ(keys, "a\r\n");
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace platform
