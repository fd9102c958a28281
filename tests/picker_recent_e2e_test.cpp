// The built picker's recent wall: a wall and a template in a door
// directory, `picker --recent`, and the output's exact bytes; the output
// replaced with its old mode; the demo's template over the demo's wall; and
// an output that leads to the template refused with 5, both left as they
// were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

using platform::TempDir;
using std::string;

// Runs the picker with --recent, which fills numbered marks in a template with entries of the
// wall, the newest as number 1, and compares the result byte for byte. The fixture writes these
// settings before each test; the test then adds the wall and the template and calls Run. The
// relative names it passes hold because the child works in the same directory.
const string kSettings = "news.ans\r\npelnix.dat\r\n10\r\n5\r\n14\r\n";

class PickerRecent : public ::testing::Test {
 protected:
  PickerRecent() { dir.Write("pelnix.set", kSettings); }
  RunResult Run(const string& tpl, const string& output) {
    RunOptions options;
    options.args = {"--recent", tpl, output, dir.Prefix()};
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramPath("picker"), options);
  }

  TempDir dir;
};

TEST_F(PickerRecent, WritesTheNewestEntriesIntoTheTemplate) {
  // A lone LF ends no entry, so the text from "new" to "still" is one entry. The literal is split
  // because \x07 would otherwise take the following e as a hex digit.
  const string wall = "oldest\r\n" + string(300, 'L') +
                      "\r\nnew\x07"
                      "er\nstill\r\nnewest\r\n\x1a";
  dir.Write("pelnix.dat", wall);
  // The number after the colon is a width: @2:4@ gives "newe", as the bell is dropped before the
  // cut at 4; @6:2@ finds no sixth entry and gives two blanks; @@ gives one @.
  dir.Write("wall.tpl", "\x1b[2J@1@|@2:4@|@3:3@|@4:6@|@6:2@|@@\r\n");
  dir.Write("recent.ans", "old");
  chmod(dir.PathOf("recent.ans").c_str(), 0640);

  RunResult run = Run("wall.tpl", "recent.ans");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(dir.Read("recent.ans"), "\x1b[2Jnewest|newe|LLL|oldest|  |@\r\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.PathOf("recent.ans").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Read("pelnix.dat"), wall) << "the wall is only read";
}

TEST_F(PickerRecent, TheDemoTemplateShowsTheNewestFiveBelowTheScreen) {
  auto demo = [](const char* name) {
    std::ifstream in(string(PELNIX_SOURCE_DIR) + "/demo/" + name, std::ios::binary);
    return string(std::istreambuf_iterator<char>(in), {});
  };
  dir.Write("pelnix.tpl", demo("pelnix.tpl"));
  dir.Write("pelnix.dat", "first\r\nsecond\r\nthird\r\nfourth\r\nfifth\r\nsixth\r\n");
  RunResult run = Run("pelnix.tpl", "pelnix.ans");
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  string expected = demo("pelnix.ans") + "\r\n\x1b[1;34m   Newest on the wall:\r\n";
  const char* newest[] = {"sixth", "fifth", "fourth", "third", "second"};
  for (int n = 1; n <= 5; ++n) {
    string entry = newest[n - 1];
    // Entries are padded to 66 columns, so "sixth" gets 61 blanks; one longer than 66 would make
    // the unsigned subtraction wrap.
    expected += "\x1b[0;36m    \x1b[1;33m" + std::to_string(n) + "\x1b[0;36m. \x1b[0;37m" + entry +
                string(66 - entry.size(), ' ') + "\r\n";
  }
  EXPECT_EQ(dir.Read("pelnix.ans"), expected + "\x1b[0m");
}

TEST_F(PickerRecent, AnOutputThatIsTheTemplateIsRefusedWith5) {
  dir.Write("pelnix.dat", "one\r\n");
  dir.Write("wall.tpl", "@1@");
  // The link's target is relative to the link's own directory, so two different names lead to one
  // file and comparing names would not show it.
  std::filesystem::create_symlink("wall.tpl", dir.PathOf("screen.ans"));
  RunResult run = Run("wall.tpl", "screen.ans");
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_TRUE(IsReport(run.output, "005", "picker_main.cpp")) << run.output;
  EXPECT_NE(run.errors.find("it is also the output, which would replace it"), string::npos)
      << run.errors;
  EXPECT_EQ(dir.Read("wall.tpl"), "@1@");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("screen.ans")));
}

}  // namespace
}  // namespace e2e
