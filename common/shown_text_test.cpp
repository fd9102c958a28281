// Tests of how entries are shown: control bytes and the backslash escaped in
// every form, the upper half escaped, as its CP437 characters in UTF-8, or
// as it is in a log.
#include "common/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace {

TEST(ShownText, EscapesWhatATerminalWouldActOn) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* escaped;
    const char* utf8;
    std::string upperAsIs;
  };
  const Case kCases[] = {
      {"plain text", "Hello, wall!", "Hello, wall!", "Hello, wall!", "Hello, wall!"},
      {"an escape sequence", "\x1b[5mspam", "\\x1b[5mspam", "\\x1b[5mspam", "\\x1b[5mspam"},
      {"a lone LF, a tab, NUL and DEL", std::string("a\nb\tc\0d\x7f", 8),
       "a\\x0ab\\x09c\\x00d\\x7f", "a\\x0ab\\x09c\\x00d\\x7f", "a\\x0ab\\x09c\\x00d\\x7f"},
      {"a backslash stays readable", "C:\\x41", "C:\\\\x41", "C:\\\\x41", "C:\\\\x41"},
      {"CP437 letters", "caf\x82 gr\x81\xe1", "caf\\x82 gr\\x81\\xe1",
       "caf\xc3\xa9 gr\xc3\xbc\xc3\x9f", "caf\x82 gr\x81\xe1"},
      {"CP437 box drawing", "\xc9\xcd\xbb\xdb", "\\xc9\\xcd\\xbb\\xdb",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x96\x88", "\xc9\xcd\xbb\xdb"},
      {"first and last of the half", "\x80\xfe", "\\x80\\xfe", "\xc3\x87\xe2\x96\xa0", "\x80\xfe"},
      {"0xFF, a blank on the PC screen", "a\xff", "a\\xff", "a\\xff", "a\xff"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownText(c.bytes, ShownAs::kEscaped), c.escaped);
    EXPECT_EQ(ShownText(c.bytes, ShownAs::kUtf8), c.utf8);
    EXPECT_EQ(ShownText(c.bytes, ShownAs::kUpperAsIs), c.upperAsIs);
  }
}

}  // namespace

}  // namespace
