// The ANSI builders: every colour of the table, the bright forms, values past
// the colour range, cursor positions and the decimal texts.
#include "common/ansi.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

TEST(NumToText, DecimalWithoutPadding) {
  struct Case {
    int64_t value;
    const char* text;
  } const kCases[] = {
      {0, "0"},
      {7, "7"},
      {255, "255"},
      {-1, "-1"},
      {2147483647, "2147483647"},
      {-2147483648LL, "-2147483648"},
      {4294967295LL, "4294967295"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NumToText(c.value).View(), c.text);
  }
}

struct ColorCase {
  int foreground, background;
  const char* sequence;
};

void ExpectColors(std::span<const ColorCase> cases) {
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.foreground) + " on " + std::to_string(c.background));
    EXPECT_EQ(
        AnsiColor(static_cast<ColorIndex>(c.foreground), static_cast<ColorIndex>(c.background))
            .View(),
        c.sequence);
  }
}

TEST(AnsiColor, NormalAndBrightColours) {
  const ColorCase kCases[] = {
      {7, 0, "\x1b[0;37;40m"},  {6, 0, "\x1b[0;33;40m"},  {0, 4, "\x1b[0;30;41m"},
      {1, 0, "\x1b[0;34;40m"},  {2, 0, "\x1b[0;32;40m"},  {3, 0, "\x1b[0;36;40m"},
      {4, 0, "\x1b[0;31;40m"},  {5, 0, "\x1b[0;35;40m"},  {8, 0, "\x1b[1;30;40m"},
      {14, 1, "\x1b[1;33;44m"}, {15, 7, "\x1b[1;37;47m"}, {9, 2, "\x1b[1;34;42m"},
      {12, 3, "\x1b[1;31;46m"}, {13, 5, "\x1b[1;35;45m"}, {11, 6, "\x1b[1;36;43m"},
  };
  ExpectColors(kCases);
}

// A colour byte beyond the range keeps its low colour bits, as a PC text
// attribute would, and never yields a number outside the ANSI colours.
TEST(AnsiColor, ValuesPastTheRangeKeepTheirColourBits) {
  const ColorCase kCases[] = {
      {16, 0, "\x1b[0;30;40m"},  {30, 0, "\x1b[1;33;40m"},
      {44, 0, "\x1b[1;31;40m"},  // a settings line of "300" gives 44
      {255, 0, "\x1b[1;37;40m"}, {7, 8, "\x1b[0;37;40m"},
      {7, 255, "\x1b[0;37;47m"},
  };
  ExpectColors(kCases);
}

TEST(AnsiColor, EveryResultFitsTenCharacters) {
  for (int fg = 0; fg < 256; ++fg) {
    for (int bg = 0; bg < 256; ++bg) {
      ASSERT_LE(AnsiColor(static_cast<ColorIndex>(fg), static_cast<ColorIndex>(bg)).Length(), 10u);
    }
  }
}

TEST(AnsiGotoXY, RowComesFirstAndNothingIsClamped) {
  struct Case {
    int column, row;
    const char* sequence;
  } const kCases[] = {
      {35, 16, "\x1b[16;35H"},     {0, 2, "\x1b[2;0H"},   {0, 0, "\x1b[0;0H"},
      {255, 255, "\x1b[255;255H"}, {10, 5, "\x1b[5;10H"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    EXPECT_EQ(AnsiGotoXY(static_cast<uint8_t>(c.column), static_cast<uint8_t>(c.row)).View(),
              c.sequence);
  }
}

}  // namespace
