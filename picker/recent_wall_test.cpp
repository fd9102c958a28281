// The recent wall on the fake platform: the output's exact bytes for a
// template and a wall, and the runs that stop before the output is touched.
#include "picker/recent_wall.h"

#include <gtest/gtest.h>

#include <string>

#include "common/io_error.h"
#include "picker/picker_main.h"
#include "testing/command_line.h"
#include "testing/fake_platform.h"
#include "testing/picker_texts.h"

namespace {

using e2e::Lines;
using std::string;

// Runs RecentWallMain from start to end on a fake platform with its disk in memory, then compares
// the exit code, the console's error text and the bytes of the files. A test puts the wall and
// template on that disk, calls Run with a command line and reads the result back. The text files
// and PendingIoError are globals that outlive a test, so SetUp and TearDown reset them between
// runs.
class RecentWallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PendingIoError = 0;
    fake.files.standardStreamsAreDevices = false;
    dir.MakeDirectory("/bbs/");
    dir.workingDirectory = "/bbs/";
    dir.Put("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
  }
  void TearDown() override {
    for (TextFile* f : {&SettingsFile, &EntriesText, &TemplateFile, &RecentOutput}) {
      // A run that stops early, as on a refused output, does not reach its CloseTextFile calls, so
      // what it left open is closed here.
      if (f->mode != FileMode::kClosed && !f->isStandardStream) dir.Close(f->handle);
      NameTextFile(*f, "");
    }
    PendingIoError = 0;
  }

  int Run(const string& commandLine) {
    platform::SetCommandLineText(commandLine);
    fake.files.errors.clear();
    fake.files.output.clear();
    OpenConsole(platform::kStandardError);
    // Cleared after OpenConsole, so the run starts with no code pending, whatever opening the
    // console left.
    PendingIoError = 0;
    // RecentWallMain does not return, so its exit code comes from RunToEnd; without one the test
    // fails and -1 matches no expected code.
    std::optional<int> code = platform::RunToEnd([] { RecentWallMain(); });
    EXPECT_TRUE(code.has_value());
    return code.value_or(-1);
  }

  platform::FakePlatform fake;
  // Refers into fake, which must therefore be declared first.
  platform::MemoryFiles& dir = fake.disk;
};

TEST_F(RecentWallTest, FillsTheTemplatesFields) {
  const string wall = Lines({"oldest", "b\x1b[2Jell", "x\x7fy", "newest"});
  struct Case {
    const char* what;
    string wall;
    string tpl;
    string output;
  } const kCases[] = {
      {"newest first", wall, "@1@|@2@|@3@|@4@", "newest|xy|b[2Jell|oldest"},
      {"padded and cut", wall, "[@1:8@][@4:3@]", "[newest  ][old]"},
      {"beyond the wall", wall, "[@5@][@5:3@][@99:2@]", "[][   ][  ]"},
      {"an empty wall", "", "[@1@][@1:2@]", "[][  ]"},
      {"no fields", wall, "@@ @0@ @100@ @1:0@ @05@ @", "@ @0@ @100@ @1:0@ @05@ @"},
      {"the template's bytes as they are", wall, "\x1b[0m\r\n@1@\r\n\x1aSAUCE@1@",
       "\x1b[0m\r\nnewest\r\n\x1aSAUCEnewest"},
      {"a field across two pieces", wall, string(65536 - 2, '.') + "@1:3@",
       string(65536 - 2, '.') + "new"},
      {"the wall's end marker", Lines({"a", "b"}) + "\x1a" + Lines({"c"}), "@1@@2@", "ba"},
  };
  // In the case across two pieces, 65534 dots and "@1" fill the 65536 bytes of Piece. MatchField
  // asks for more, the two bytes move to the front, and ":3@" from the next read cuts "newest" to
  // "new".
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Put("pelnix.dat", c.wall);
    dir.Put("wall.tpl", c.tpl);
    EXPECT_EQ(Run("--recent wall.tpl recent.ans"), 0);
    EXPECT_EQ(dir.Contents("recent.ans"), c.output);
    EXPECT_EQ(fake.files.errors, "");
  }
}

TEST_F(RecentWallTest, StopsBeforeTheOutputIsTouched) {
  struct Case {
    const char* what;
    string commandLine;
    int code;
    string console;
  } const kCases[] = {
      {"template as output", "--recent wall.tpl WALL.TPL", 5, ""},
      {"wall as output", "--recent wall.tpl ./pelnix.dat", 5, ""},
      {"missing template", "--recent none.tpl recent.ans", 2, ""},
      {"missing output", "--recent wall.tpl", 0,
       "\xfe usage: pelnix-picker --recent TEMPLATE OUTPUT [DIR/] \r\n"},
      {"missing settings", "--recent wall.tpl recent.ans /none/", 0,
       "\xfe error with pelnix.set \r\n"},
  };
  // The last two cases end with 0 like a complete run, so only the message and the unchanged files
  // tell them apart.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Put("pelnix.dat", Lines({"one"}));
    dir.Put("wall.tpl", "@1@");
    dir.Put("recent.ans", "old");
    EXPECT_EQ(Run(c.commandLine), c.code);
    EXPECT_EQ(fake.files.errors, c.console);
    EXPECT_EQ(dir.Contents("pelnix.dat"), Lines({"one"}));
    EXPECT_EQ(dir.Contents("wall.tpl"), "@1@");
    EXPECT_EQ(dir.Contents("recent.ans"), "old");
  }
}

TEST_F(RecentWallTest, AFullDiskLeavesTheOldOutput) {
  dir.Put("pelnix.dat", Lines({"one"}));
  dir.Put("wall.tpl", string(1000, 'x') + "@1@");
  dir.Put("recent.ans", "old");
  // This fault strikes after OpenForReplacing, where the early stops no longer protect the old
  // bytes.
  fake.files.faults = {{platform::FileCall::kWrite, "recent.ans", 500, 101}};
  EXPECT_EQ(Run("--recent wall.tpl recent.ans"), 101);
  EXPECT_EQ(dir.Contents("recent.ans"), "old");
}

TEST_F(RecentWallTest, KeepsTheNewestOfAWallOnStandardInput) {
  dir.Put("pelnix.set", Lines({"news.ans", "", "10", "5", "14"}));
  string wall;
  for (int i = 1; i <= 150; ++i) wall.append("e").append(std::to_string(i)).append("\r\n");
  fake.files.input = wall;
  dir.Put("wall.tpl", "@1@ @2@ @99@");
  // The ring has 99 slots: e150 lies in 149 % 99 = 50, and "@99@" takes (149 - 98) % 99 = 51,
  // still holding e52.
  EXPECT_EQ(Run("--recent wall.tpl recent.ans"), 0);
  EXPECT_EQ(dir.Contents("recent.ans"), "e150 e149 e52");
}

}  // namespace
