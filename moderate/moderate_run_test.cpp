// Tests of one run of the tool in the test's process: how the listing shows
// a line past the picker's 255 cut, what a removal and its dry run say on
// which stream, and how a refusal is worded.
#include "moderate/moderate_run.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files/posix_files.h"
#include "testing/temp_dir.h"

namespace moderate {

namespace {

// What a run said on each stream, and its exit code.
struct ModerateRun : ModerateOutput {
  void Out(std::string_view text) override { out += text; }
  void Err(std::string_view text) override { err += text; }

  int exitCode = -1;
  std::string out;
  std::string err;
};

ModerateRun RunWith(const std::vector<std::string_view>& args) {
  ModerateRun run;
  run.exitCode = RunModerate(platform::PosixFiles(), args, false, run);
  return run;
}

class ModerateRunTest : public ::testing::Test {
 protected:
  ModerateRunTest() { dir_.Write("pelnix.set", "news.ans\r\npelnix.dat\r\n"); }
  ModerateRun Run(std::vector<std::string_view> args) {
    args.insert(args.begin() + 1, {"--dir", dir_.Path()});
    return RunWith(args);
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
  const std::string wall = "one\r\ntwo\r\nthree\r\n\x1aold\r\n";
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
  dir_.Write("pelnix.dat", "");
  EXPECT_EQ(Run({"list", "--last", "1"}).out, "");
}

TEST_F(ModerateRunTest, SaysWhatWentOrWouldGoOnStandardError) {
  dir_.Write("pelnix.dat", "a\r\nspam\r\n");
  ModerateRun dry = Run({"remove", "--dry-run", "--match", "spam"});
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_EQ(dry.out, "2\tspam\n");
  EXPECT_EQ(dry.err, File() + ": 1 entry would go (--dry-run: nothing was changed)\n");
  EXPECT_EQ(dir_.Read("pelnix.dat"), "a\r\nspam\r\n");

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

  ModerateRun bad = RunWith({"remove"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err,
            "pelnix-moderate: remove needs entry numbers or --match TEXT\n"
            "See pelnix-moderate --help.\n");
}

}  // namespace

}  // namespace moderate
