// The Enter rule on byte strings: what a client's line ends become.
#include "platform/codec/enter_key.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using namespace std::string_literals;

// Runs byte strings through a fresh EnterKeyRule and compares the keys that are left, then checks
// that the methods that look at a byte do not take it. Feed rewrites its byte in place, so the
// helper appends the key and not the byte read: a lone 10 comes out as 13.
std::string Keys(const std::string& bytes) {
  EnterKeyRule rule;
  std::string keys;
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    if (rule.Feed(b)) keys += static_cast<char>(b);
  }
  return keys;
}

TEST(EnterKeyRule, LineEndsBecomeOneEnter) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string keys;
  };
  const Case kCases[] = {
      {"CR alone", "ab\rc", "ab\rc"},
      {"CR LF", "ab\r\nc", "ab\rc"},
      {"CR NUL", "ab\r\0c"s, "ab\rc"},
      {"a lone LF", "ab\nc", "ab\rc"},
      {"two lone LFs are two Enters", "\n\n", "\r\r"},
      {"LF CR are two Enters", "\n\r", "\r\r"},
      {"CR CR LF keeps both CRs", "\r\r\n", "\r\r"},
      {"only one partner goes: CR LF LF", "\r\n\n", "\r\r"},
      {"CR LF NUL: the NUL is a key", "\r\n\0"s, "\r\0"s},
      {"a NUL without CR stays a key", "a\0b"s, "a\0b"s},
      {"a partner after a byte after CR is a key", "\rx\n", "\rx\r"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Keys(c.bytes), c.keys);
  }
}

TEST(EnterKeyRule, LookingAtAByteLeavesTheRuleAsItWas) {
  EnterKeyRule rule;
  uint8_t cr = 13;
  // Feed takes its byte by reference, so the CR has to sit in a variable.
  ASSERT_TRUE(rule.Feed(cr));
  EXPECT_TRUE(rule.AfterCr());
  EXPECT_TRUE(rule.IsPartner(10));
  EXPECT_TRUE(rule.IsPartner(0));
  EXPECT_FALSE(rule.IsPartner('x'));
  // The looks above left the state alone. DropsPartner below takes the LF and clears it, so a
  // second LF would be a key.
  EXPECT_TRUE(rule.AfterCr());
  EXPECT_TRUE(rule.DropsPartner(10));
  EXPECT_FALSE(rule.AfterCr());
  EXPECT_FALSE(rule.IsPartner(10));
  EXPECT_EQ(EnterKeyRule::KeyOf(10), 13);
  EXPECT_EQ(EnterKeyRule::KeyOf(0), 0);
}

}  // namespace
}  // namespace platform
