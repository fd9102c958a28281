// Tests of the choice of entries and the bytes left without them: a table
// of entries files (CR LF, lone CR, a lone LF inside a line, an end marker
// with bytes behind it, a line past the 255 cut) and removals by number and
// by text, against the exact bytes left, and the refusals.
#include "moderate/entry_removal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::string;

TEST(EntryRemoval, LeavesEveryOtherByteAsItWas) {
  struct Case {
    const char* what;
    string bytes;
    std::vector<uint64_t> numbers;  // empty: by the text
    const char* match;
    std::vector<std::size_t> chosen;
    string left;
  };
  const string longLine = string(255, 'x') + "TAIL" + string(41, 'x');  // 300 characters
  const Case kCases[] = {
      {"CR LF, a middle entry", "one\r\ntwo\r\nthree\r\n", {2}, nullptr, {2}, "one\r\nthree\r\n"},
      {"CR LF, first and last", "one\r\ntwo\r\nthree\r\n", {3, 1}, nullptr, {1, 3}, "two\r\n"},
      {"every entry", "one\r\ntwo\r\n", {1, 2}, nullptr, {1, 2}, ""},
      {"a number given twice", "one\r\ntwo\r\n", {2, 2}, nullptr, {2}, "one\r\n"},
      {"lone CR ends an entry", "a\rb\r\nc", {1}, nullptr, {1}, "b\r\nc"},
      {"a last entry without its line end", "a\rb\r\nc", {3}, nullptr, {3}, "a\rb\r\n"},
      {"a lone LF is inside the entry", "a\nb\r\nc\r\n", {1}, nullptr, {1}, "c\r\n"},
      {"end marker with bytes behind it",
       "a\r\nb\r\n\x1a tail\r\nmore",
       {2},
       nullptr,
       {2},
       "a\r\n\x1a tail\r\nmore"},
      {"all entries before the end marker",
       "a\r\nb\r\n\x1a tail",
       {1, 2},
       nullptr,
       {1, 2},
       "\x1a tail"},
      {"end marker inside the last entry", "a\r\nbc\x1a junk", {2}, nullptr, {2}, "a\r\n\x1a junk"},
      {"a 300-character line goes whole", longLine + "\r\nnext\r\n", {1}, nullptr, {1}, "next\r\n"},
      {"text behind the 255 cut matches", "ok\r\n" + longLine + "\r\n", {}, "TAIL", {2}, "ok\r\n"},
      {"case counts", "Spam\r\nspam\r\nok\r\n", {}, "spam", {2}, "Spam\r\nok\r\n"},
      {"every entry that holds it", "spam 1\r\nok\r\nmore spam\r\n", {}, "spam", {1, 3}, "ok\r\n"},
      {"bytes as stored", "caf\x82\r\ncafe\r\n", {}, "\x82", {1}, "cafe\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EntryList list = ListEntries(c.bytes);
    std::vector<std::size_t> chosen;
    Failure f = c.match != nullptr ? ChooseByMatch(list, c.bytes, c.match, chosen)
                                   : ChooseByNumber(list, c.numbers, chosen);
    ASSERT_FALSE(f.Failed()) << f.message;
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(WithoutEntries(c.bytes, list, chosen), c.left);
  }
}

TEST(EntryRemoval, RefusesNumbersAndTextsTheEntriesDoNotHave) {
  struct Case {
    const char* what;
    string bytes;
    std::vector<uint64_t> numbers;
    const char* match;
    ExitCode code;
    const char* message;
  };
  const Case kCases[] = {
      {"number 0",
       "a\r\nb\r\n",
       {0},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 0: the file holds 2 entries"},
      {"one past the last",
       "a\r\nb\r\n",
       {1, 3, 9},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 3, 9: the file holds 2 entries"},
      {"a number too big for any file",
       "a\r\n",
       {UINT64_MAX},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 18446744073709551615: the file holds 1 entry"},
      {"an entry behind the end marker",
       "a\r\n\x1a"
       "b\r\n",
       {2},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 2: the file holds 1 entry"},
      {"an empty file",
       "",
       {1},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 1: the file holds no entries"},
      {"no entry holds the text",
       "a\r\nb\r\n",
       {},
       "c",
       ExitCode::kNoMatch,
       "no entry holds that text: the file holds 2 entries"},
      {"text behind the end marker",
       "a\r\n\x1aspam\r\n",
       {},
       "spam",
       ExitCode::kNoMatch,
       "no entry holds that text: the file holds 1 entry"},
      {"a text across a line end",
       "ab\r\ncd\r\n",
       {},
       "b\r\nc",
       ExitCode::kNoMatch,
       "no entry holds that text: the file holds 2 entries"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EntryList list = ListEntries(c.bytes);
    std::vector<std::size_t> chosen{7};
    Failure f = c.match != nullptr ? ChooseByMatch(list, c.bytes, c.match, chosen)
                                   : ChooseByNumber(list, c.numbers, chosen);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.message, c.message);
    EXPECT_TRUE(chosen.empty());
  }
}

}  // namespace
