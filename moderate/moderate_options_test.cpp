// Tests of the moderating tool's command line: each form it takes, and the
// command lines it refuses with the reason.
#include "moderate/moderate_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moderate {

namespace {

// Feeds literal command lines to ParseModerateOptions and compares what comes out. The first test
// checks the fields that accepted forms set, and some they must leave unset; the second runs a
// table of refused lines through one loop, comparing code and message.
TEST(ModerateOptions, TakesEachFormOfTheCommandLine) {
  ModerateOptions o;
  ASSERT_FALSE(ParseModerateOptions({"list"}, o).Failed());
  EXPECT_EQ(o.action, ModerateAction::kList);
  EXPECT_EQ(o.dir, ".");
  EXPECT_FALSE(o.file);
  EXPECT_FALSE(o.shown);

  // Reset before each parse, because the parser only adds to what it is handed: an earlier --last
  // would make the next one fail as given twice.
  o = {};
  ASSERT_FALSE(ParseModerateOptions({"list", "--dir=/bbs/wall", "--utf8"}, o).Failed());
  EXPECT_EQ(o.dir, "/bbs/wall");
  // An unset optional never equals a value, so this checks presence as well.
  EXPECT_EQ(o.shown, ShownAs::kUtf8);
  EXPECT_FALSE(o.last);

  o = {};
  ASSERT_FALSE(ParseModerateOptions({"list", "--last", "5"}, o).Failed());
  EXPECT_EQ(o.last, 5u);
  EXPECT_FALSE(o.log);

  o = {};
  ASSERT_FALSE(ParseModerateOptions({"list", "--log", "--match=spam", "--last=2"}, o).Failed());
  EXPECT_TRUE(o.log);
  EXPECT_EQ(o.match, "spam");
  EXPECT_EQ(o.last, 2u);

  o = {};
  // Numbers stand on both sides of the options and must keep their order. The last has 20 digits
  // and exceeds UINT64_MAX, so its value saturates while its text stays whole.
  ASSERT_FALSE(ParseModerateOptions(
                   {"remove", "3", "--dir", "/bbs", "12", "--dry-run", "99999999999999999999"}, o)
                   .Failed());
  EXPECT_EQ(o.action, ModerateAction::kRemove);
  ASSERT_EQ(o.numbers.size(), 3u);
  EXPECT_EQ(o.numbers[0].value, 3u);
  EXPECT_EQ(o.numbers[1].value, 12u);
  EXPECT_EQ(o.numbers[2].value, UINT64_MAX);
  EXPECT_EQ(o.numbers[2].given, "99999999999999999999") << "kept as given, for the messages";
  EXPECT_EQ(o.dir, "/bbs");
  EXPECT_TRUE(o.dryRun);

  o = {};
  ASSERT_FALSE(
      ParseModerateOptions({"remove", "--file", "x.dat", "--match", "--spam"}, o).Failed());
  EXPECT_EQ(o.file, "x.dat");
  EXPECT_EQ(o.match, "--spam") << "the text is taken as it is, dashes and all";
  EXPECT_TRUE(o.numbers.empty());
}

// Messages are compared whole, so rewording one in the parser means changing its row here.
TEST(ModerateOptions, RefusesWhatItCannotTake) {
  struct Case {
    std::vector<std::string_view> args;
    const char* message;
  };
  // The rows stop at different stages: show fails in Parse, --all in Take, and list with 3 only in
  // Check. A missing value and an empty one are separate cases with different messages, and --last
  // is repeated in both spellings to show that they share one slot.
  const Case kCases[] = {
      {{}, "no command: list or remove"},
      {{"show"}, "unknown command show: list or remove"},
      {{"list", "--all"}, "unknown option --all"},
      {{"list", "3"}, "list takes no entry numbers or --dry-run"},
      {{"list", "--dry-run"}, "list takes no entry numbers or --dry-run"},
      {{"list", "--log=x"}, "--log takes no value"},
      {{"remove", "1", "--log"}, "--log is for list"},
      {{"remove"}, "remove needs entry numbers or --match TEXT"},
      {{"remove", "--dry-run"}, "remove needs entry numbers or --match TEXT"},
      {{"remove", "2", "--match", "x"}, "remove takes entry numbers or --match TEXT, not both"},
      {{"remove", "-2"}, "not an entry number: -2"},
      {{"remove", "2x"}, "not an entry number: 2x"},
      {{"remove", "+2"}, "not an entry number: +2"},
      {{"remove", "--match"}, "--match needs a value"},
      {{"remove", "--match", ""}, "--match needs a text"},
      {{"remove", "1", "--dir", "a", "--dir", "b"}, "--dir given twice"},
      {{"remove", "1", "--dir", "a", "--file", "b"}, "--dir or --file, not both"},
      {{"list", "--dir="}, "--dir needs a directory"},
      {{"list", "--dry-run=yes"}, "--dry-run takes no value"},
      {{"list", "--utf8", "--escaped"}, "--escaped or --utf8, not both"},
      {{"list", "--last", "0"}, "--last needs a number from 1 up"},
      {{"list", "--last=x"}, "--last needs a number from 1 up"},
      {{"list", "--last"}, "--last needs a value"},
      {{"list", "--last", "2", "--last=3"}, "--last given twice"},
      {{"remove", "1", "--last", "2"}, "--last is for list"},
  };
  for (const Case& c : kCases) {
    // All rows share the same two expectations, so the trace tells which one failed.
    SCOPED_TRACE(c.message);
    // Made anew for each row, so nothing a refused line had already filled in reaches the next.
    ModerateOptions o;
    Failure f = ParseModerateOptions(c.args, o);
    EXPECT_EQ(f.code, ExitCode::kBadCommandLine);
    EXPECT_EQ(f.message, c.message);
  }
}

}  // namespace

}  // namespace moderate
