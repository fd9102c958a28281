// Tests of the farewell's board name: what is dropped, where it is cut, and
// when the door's own name stands instead.
#include "door/board_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(ReturningText, NamesTheBoardOfTheFifthLine) {
  struct Case {
    const char* what;
    std::string line;
    std::string shown;
  };
  const std::string k60(60, 'n');
  const Case kCases[] = {
      {"a board's name", "Dark Side BBS", "ReTuRNiNG To Dark Side BBS"},
      {"empty line", "", "ReTuRNiNG To KoLVeRaN"},
      {"only bytes a terminal acts on", "\x1b\x07\x7f\t", "ReTuRNiNG To KoLVeRaN"},
      {"escape sequence loses its ESC", "\x1b[2JBoard", "ReTuRNiNG To [2JBoard"},
      {"NUL, tab and DEL dropped, high bytes kept", "a\0b\tc\x7f\x82"s, "ReTuRNiNG To abc\x82"},
      {"blanks are text", "  x ", "ReTuRNiNG To   x "},
      {"cut to 60 bytes", k60 + "tail", "ReTuRNiNG To " + k60},
      {"dropped bytes do not count", "\x01\x02" + k60 + "z", "ReTuRNiNG To " + k60},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::string(ReturningText(ShortText(c.line)).View()), c.shown);
  }
}

}  // namespace
