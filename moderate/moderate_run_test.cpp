// Tests of one run of the tool in the test's process: how the listing shows
// a line past the picker's 255 cut, what a removal and its dry run say on
// which stream, and how a refusal is worded.
#include "moderate/moderate_run.h"

#include <gtest/gtest.h>

#include <string>

#include "moderate/logged_entries.h"
#include "platform/files/posix_files.h"
#include "testing/temp_dir.h"

namespace moderate {

namespace {

// What a run said on each stream, and its exit code.
struct ModerateRun : ModerateOutput {
  void Out(std::string_view text) override { out += text; }
  void Err(std::string_view text) override { err += text; }

  // No test expects -1, so a run that never set its exit code could not pass for a good one.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Passes the arguments on untouched, without --dir, and always as for a terminal that does not
// take UTF-8, so bytes from 128 up are expected as \xNN in every test here.
ModerateRun RunWith(const std::vector<std::string_view>& args, std::string_view logVariable = "") {
  ModerateRun run;
  run.exitCode = RunModerate(platform::PosixFiles(), args, false, logVariable, run);
  return run;
}

class ModerateRunTest : public ::testing::Test {
 protected:
  // Runs before each test's body, which then only has to write the wall that the settings' second
  // line names.
  ModerateRunTest() { dir_.Write("pelnix.set", "news.ans\r\npelnix.dat\r\n"); }
  ModerateRun Run(std::vector<std::string_view> args, std::string_view logVariable = "") {
    // The directory goes in right behind the command word, so `args` must hold at least that word:
    // list --last 2 becomes list --dir PATH --last 2.
    args.insert(args.begin() + 1, {"--dir", dir_.Path()});
    return RunWith(args, logVariable);
  }
  std::string File() const { return dir_.PathOf("pelnix.dat"); }

  platform::TempDir dir_;
};

TEST_F(ModerateRunTest, ListsALongLineCutToWhatThePickerShows) {
  dir_.Write("pelnix.dat", "short\r\n" + std::string(300, 'x') + "\r\n");
  ModerateRun run = Run({"list"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "1\tshort\n2\t" + std::string(255, 'x') +
                         "\t(300 characters, shown cut to the 255 the picker shows)\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(ModerateRunTest, ListsTheNewestWithTheirNumbers) {
  // The byte 0x1A ends the wall's text, so "old" behind it is no entry: there are three, and none
  // of the cases below may show a fourth.
  const std::string wall = "one\r\ntwo\r\nthree\r\n\x1aold\r\n";
  // The last case asks for 2 to the 64th, one more than 64 bits hold: it has to mean every entry,
  // where a wrapped count would be 0 and list nothing.
  struct Case {
    const char* last;
    std::string out;
  } const kCases[] = {
      {"2", "2\ttwo\n3\tthree\n"},
      {"3", "1\tone\n2\ttwo\n3\tthree\n"},
      {"18446744073709551616", "1\tone\n2\ttwo\n3\tthree\n"},
  };
  dir_.Write("pelnix.dat", wall);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.last);
    ModerateRun run = Run({"list", "--last", c.last});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_NE(run.err.find("end marker"), std::string::npos) << run.err;
  }
  // A wall of no bytes has no entries, so asking for the newest one lists nothing.
  dir_.Write("pelnix.dat", "");
  EXPECT_EQ(Run({"list", "--last", "1"}).out, "");
}

// A call's line in the log, and the same call as a listing shows it.
std::string Logged(const std::string& fields) {
  // `fields` is the outcome, the caller and the entry with tabs between them; time, node and speed
  // are the same for every call, so only the caller tells the expected calls apart.
  return "2026-12-25T13:00:50+01:00\t1\t2400\t" + fields + "\n";
}
// Here `fields` stops at the caller, and the line starts with a tab, as the entry's text stands
// above it.
std::string Shown(const std::string& fields) {
  return "\t2026-12-25T13:00:50+01:00\t1\t2400\t" + fields + "\n";
}

TEST_F(ModerateRunTest, ListsUnderEachEntryTheNewestCallsThatWroteIt) {
  // Entry 3 and 4 are the same text, one with a control and an upper byte.
  dir_.Write("pelnix.dat", "five\r\nnone\r\n\x1b[1mtwin\x82\r\n\x1b[1mtwin\x82\r\n" +
                               std::string(300, 'x') + "\r\n");
  // Five calls wrote "five", A1 to A5, and only the newest three are expected, in the log's order.
  // The call by T has its escape byte written out as \x1b but its upper bytes raw, so it matches
  // the wall's twin only once that writing is undone.
  const std::string log = Logged("saved\tA1\tfive") + Logged("saved\tA2\tfive") +
                          Logged("nothing\tN\t") + Logged("saved\tA3\tfive") +
                          Logged("saved\tT \\x1b\xe1\t\\x1b[1mtwin\x82") +
                          Logged("imported\tA4\tfive") + Logged("saved\tA5\tfive") +
                          Logged("saved\tM\tnone\textra") +  // a field too many: skipped
                          Logged("saved\tC\tNone") +         // another text: case counts
                          Logged("saved\tX\t" + std::string(300, 'x'));
  const std::string five =
      "1\tfive\n" + Shown("saved\tA3") + Shown("imported\tA4") + Shown("saved\tA5");
  // Has no entry number of its own: the cases put 3 and 4 before it, since one call is shown under
  // both entries with its text.
  const std::string twin = "\\x1b[1mtwin\\x82\n" + Shown("saved\tT \\x1b\\xe1");
  // The log does hold a call by X with these 300 characters, yet none is expected under the entry.
  const std::string cut =
      "5\t" + std::string(255, 'x') + "\t(300 characters, shown cut to the 255 the picker shows)\n";
  const std::string plain = "1\tfive\n2\tnone\n3\t\\x1b[1mtwin\\x82\n4\t\\x1b[1mtwin\\x82\n" + cut;
  struct Case {
    const char* what;
    std::vector<std::string_view> args;
    const char* logName;  // where the test writes the log; nullptr: nowhere
    std::string logVariable;
    std::string out;
    std::string err;
  };
  const std::string elsewhere = dir_.PathOf("calls.log");
  // The case with --match i and --last=2 fixes the order of the two: entries 1, 3 and 4 hold an i,
  // and the newest two of those are 3 and 4. Taking the last two entries first, 4 and 5, would
  // leave only 4.
  const Case kCases[] = {
      {"pelnix.log beside pelnix.set",
       {"list", "--log"},
       "pelnix.log",
       "",
       five + "2\tnone\n3\t" + twin + "4\t" + twin + cut,
       ""},
      {"found in any case",
       {"list", "--log", "--last", "4"},
       "PELNIX.LOG",
       "",
       "2\tnone\n3\t" + twin + "4\t" + twin + cut,
       ""},
      {"with --match and --last",
       {"list", "--log", "--match", "i", "--last=2"},
       "pelnix.log",
       "",
       "3\t" + twin + "4\t" + twin,
       ""},
      {"no log yet",
       {"list", "--log"},
       nullptr,
       "",
       plain,
       dir_.PathOf("pelnix.log") +
           ": no call log there yet; the entries are listed without calls\n"},
      {"PELNIX_LOG names another file",
       {"list", "--log"},
       "calls.log",
       elsewhere,
       five + "2\tnone\n3\t" + twin + "4\t" + twin + cut,
       ""},
      {"PELNIX_LOG names another file, pelnix.log is not read",
       {"list", "--log"},
       "pelnix.log",
       elsewhere,
       plain,
       elsewhere + ": no call log there yet; the entries are listed without calls\n"},
      {"PELNIX_LOG=none",
       {"list", "--log"},
       "pelnix.log",
       "none",
       plain,
       "PELNIX_LOG=none: no call log is kept; the entries are listed without calls\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so a log left by the case before would be found by the next;
    // both spellings go, as they can be two files where names keep their case.
    for (const char* name : {"pelnix.log", "PELNIX.LOG", "calls.log"}) dir_.Remove(name);
    if (c.logName != nullptr) dir_.Write(c.logName, log);
    ModerateRun run = Run(c.args, c.logVariable);
    // Holds for the cases without a log too: that is a note on standard error, not a failure.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// However many entries and calls, a chunk's calls are found in a pass of
// their own: entries on both sides of a chunk's edge keep theirs.
TEST_F(ModerateRunTest, FindsTheCallsOfEveryChunk) {
  std::string wall;
  std::string log;
  // Two entries more than one chunk takes, so a second, short chunk is needed.
  const std::size_t n = LoggedEntries::kChunk + 2;
  for (std::size_t i = 1; i <= n; ++i) {
    wall += std::to_string(i) + "\r\n";
    // The log runs backwards against the wall: its first line wrote the last entry. The second
    // chunk's calls therefore stand at the log's start, where a search going on from the first
    // chunk's end would miss them.
    log += Logged("saved\tC" + std::to_string(n + 1 - i) + "\t" + std::to_string(n + 1 - i));
  }
  dir_.Write("pelnix.dat", wall);
  dir_.Write("pelnix.log", log);
  ModerateRun run = Run({"list", "--log"});
  EXPECT_EQ(run.exitCode, 0);
  std::string want;
  for (std::size_t i = 1; i <= n; ++i) {
    want +=
        std::to_string(i) + "\t" + std::to_string(i) + "\n" + Shown("saved\tC" + std::to_string(i));
  }
  EXPECT_EQ(run.out, want);
}

TEST_F(ModerateRunTest, ALogThatCannotBeReadFailsTheListing) {
  dir_.Write("pelnix.dat", "a\r\n");
  // A directory can be opened for reading but not read, so the run gets past the missing-log case
  // and fails at the read itself.
  dir_.MakeDirectory("pelnix.log");
  ModerateRun run = Run({"list", "--log"});
  EXPECT_EQ(run.exitCode, 8);
  // Not even the entry is listed: the failure comes before anything is put out.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("pelnix-moderate: " + dir_.PathOf("pelnix.log") + ": cannot read it"),
            std::string::npos)
      << run.err;
}

TEST_F(ModerateRunTest, SaysWhatWentOrWouldGoOnStandardError) {
  dir_.Write("pelnix.dat", "a\r\nspam\r\n");
  ModerateRun dry = Run({"remove", "--dry-run", "--match", "spam"});
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_EQ(dry.out, "2\tspam\n");
  EXPECT_EQ(dry.err, File() + ": 1 entry would go (--dry-run: nothing was changed)\n");
  // The dry run names the entry on standard output just as a removal does, so only the file's
  // bytes show that nothing went.
  EXPECT_EQ(dir_.Read("pelnix.dat"), "a\r\nspam\r\n");

  // Both numbers count in the file as it stood before the run: 2 is still "spam" although 1 goes
  // with it.
  ModerateRun removed = Run({"remove", "1", "2"});
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_EQ(removed.out, "1\ta\n2\tspam\n");
  EXPECT_EQ(removed.err, File() + ": 2 entries removed\n");
  EXPECT_EQ(dir_.Read("pelnix.dat"), "");
}

TEST_F(ModerateRunTest, WordsARefusalAsOneLineNamingTheFile) {
  dir_.Write("pelnix.dat", "a\r\n");
  ModerateRun out = Run({"remove", "2"});
  EXPECT_EQ(out.exitCode, 3);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(out.err, "pelnix-moderate: " + File() + ": no entry 2: the file holds 1 entry\n");

  // Goes round the fixture's Run, as the mistake is in the command line alone; it gets exit code 1
  // and a second line that points to the help.
  ModerateRun bad = RunWith({"remove"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err,
            "pelnix-moderate: remove needs entry numbers or --match TEXT\n"
            "See pelnix-moderate --help.\n");
}

}  // namespace

}  // namespace moderate
