// ShortText: the cut at 255 characters, and texts that hold the same
// characters being the same text however they were built, whatever lies
// behind their length.
#include "common/short_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortText, WhatGoesBeyondTheCutIsDropped) {
  const std::string longer(300, 'x');
  struct Case {
    const char* name;
    ShortText text;
  };
  ShortText appended;
  for (int i = 0; i < 300; ++i) appended.Append(static_cast<uint8_t>('x'));
  ShortText joined = ShortText(std::string(200, 'x')) + ShortText(std::string(100, 'x'));
  const Case kCases[] = {
      {"from a longer text", ShortText(longer)},
      {"one character at a time", appended},
      {"joined", joined},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.text.Full());
    EXPECT_EQ(c.text.View(), longer.substr(0, ShortText::kMaxLength));
  }
}

// Characters dropped from the end, or never written, stay behind the
// length; nothing of them shows in a view, a comparison or a copy.
TEST(ShortText, OnlyTheCharactersWithinTheLengthAreTheText) {
  ShortText shortened("abcdef");
  shortened.DropLast();
  shortened.DropLast();
  shortened.DropLast();
  ShortText retyped("abcxyz");
  for (int i = 0; i < 3; ++i) retyped.DropLast();
  retyped.Append("d");
  retyped.DropLast();
  const ShortText copy = shortened;
  ShortText emptied("gone");
  while (!emptied.Empty()) emptied.DropLast();

  EXPECT_EQ(shortened.Length(), 3u);
  EXPECT_EQ(shortened.View(), "abc");
  EXPECT_EQ(shortened, ShortText("abc"));
  EXPECT_EQ(retyped, shortened);
  EXPECT_EQ(copy, ShortText("abc"));
  EXPECT_FALSE(shortened == ShortText("abcd"));
  EXPECT_EQ(emptied, ShortText());
  EXPECT_EQ(emptied.View(), "");
  EXPECT_EQ((emptied + shortened).View(), "abc");
}

}  // namespace
