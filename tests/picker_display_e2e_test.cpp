// The built picker and the board's display file: a board reading the file
// while pickers run finds the old text or a new one, never a part or an
// empty file; a picker killed or stopped in its count leaves the old text
// whole and its new file is gone (at once, or with the next run after a
// kill); and a display name that is the entries file stops the run with
// code 5 before anything is written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/picker_texts.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using platform::TempDir;
using std::string;

const string kHead = "\x1b[1;33;40m\x1b[5;10H";

class PickerDisplay : public ::testing::Test {
 protected:
  RunResult Run(RunOptions options = {}) {
    options.args = {dir.Prefix()};
    options.workingDirectory = dir.Path();
    return RunProgram(ProgramPath("picker"), options);
  }
  // The names beginning with a dot: new display files not yet in place.
  std::vector<string> NewFiles() const {
    std::vector<string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
      string name = entry.path().filename();
      if (name.starts_with(".")) names.push_back(name);
    }
    return names;
  }

  TempDir dir;
};

// The entries come from the standard input, kept open, so the picker is in
// its count when the signal comes, with its new display file made.
TEST_F(PickerDisplay, EndedInTheCountTheOldDisplayStaysWhole) {
  struct Case {
    const char* what;
    int signal;
    bool newFileLeft;  // only a kill leaves it, for the next run to remove
  } const kCases[] = {
      {"killed", SIGKILL, true},
      {"terminated", SIGTERM, false},
      {"break key", SIGINT, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Write("pelnix.set", Lines({"news.ans", "", "10", "5", "14"}));
    dir.Write("news.ans", "the old display");
    RunOptions options;
    options.input = Lines({"first", "second"});
    options.keepInputOpen = true;
    options.signal = c.signal;
    options.signalWhen = [this] { return !NewFiles().empty(); };
    RunResult r = Run(options);
    EXPECT_FALSE(r.timedOut);
    if (c.signal == SIGKILL) {
      EXPECT_EQ(r.termSignal, SIGKILL);
    } else {
      EXPECT_EQ(r.exitCode, 255);
    }
    EXPECT_EQ(dir.Read("news.ans"), "the old display");
    EXPECT_EQ(NewFiles().size(), c.newFileLeft ? 1u : 0u);

    // The next run puts its text in place and leaves nothing else behind.
    dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
    dir.Write("pelnix.dat", Lines({"one", "two"}));
    RunResult next = Run();
    EXPECT_EQ(next.exitCode, 0) << next.output;
    string shown = dir.Read("news.ans");
    EXPECT_TRUE(shown == kHead + "one" || shown == kHead + "two") << shown;
    EXPECT_EQ(NewFiles(), std::vector<string>{});
  }
}

// A board that shows the file while pickers keep replacing it finds one
// whole text each time; the file keeps its mode.
TEST_F(PickerDisplay, BoardReadingMeanwhileSeesOnlyWholeTexts) {
  dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
  std::vector<string> entries;
  for (int i = 0; i < 5000; ++i) entries.push_back("entry number " + std::to_string(i));
  dir.Write("pelnix.dat", Lines(entries));
  dir.Write("news.ans", kHead + "entry number 0");
  ASSERT_EQ(chmod(dir.PathOf("news.ans").c_str(), 0604), 0);

  std::atomic<bool> done{false};
  std::set<string> torn;
  int reads = 0;
  std::thread board([&] {
    while (!done) {
      string shown = dir.Read("news.ans");
      ++reads;
      bool whole = shown.starts_with(kHead + "entry number ") &&
                   shown.size() > (kHead + "entry number ").size();
      if (!whole) torn.insert(shown);
    }
  });
  constexpr int kRuns = 60;
  int completed = 0;
  for (int i = 0; i < kRuns; ++i) completed += Run().exitCode == 0 ? 1 : 0;
  done = true;
  board.join();
  EXPECT_EQ(completed, kRuns);
  EXPECT_EQ(torn, std::set<string>{});
  EXPECT_GT(reads, 0);
  struct stat st;
  ASSERT_EQ(stat(dir.PathOf("news.ans").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(NewFiles(), std::vector<string>{});
}

TEST_F(PickerDisplay, DisplayFileThatIsTheEntriesFileIs5) {
  const string entries = Lines({"first", "second", "third"});
  struct Case {
    const char* what;
    string displayName;
    void (*prepare)(const TempDir&);
  } const kCases[] = {
      {"its own name", "pelnix.dat", [](const TempDir&) {}},
      {"another case", "PELNIX.DAT", [](const TempDir&) {}},
      {"a link to it", "news.ans",
       [](const TempDir& d) { fs::create_symlink(d.PathOf("pelnix.dat"), d.PathOf("news.ans")); }},
      {"a second name of it", "news.ans",
       [](const TempDir& d) {
         fs::create_hard_link(d.PathOf("pelnix.dat"), d.PathOf("news.ans"));
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Remove("news.ans");
    dir.Write("pelnix.set", Lines({c.displayName, "pelnix.dat", "10", "5", "14"}));
    dir.Write("pelnix.dat", entries);
    c.prepare(dir);
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_TRUE(IsReport(r.output, "005", "picker_main.cpp")) << r.output;
    EXPECT_EQ(r.errors, "pelnix-picker: cannot read " + dir.PathOf("pelnix.dat") +
                            ": it is also the display file, which would replace it\n");
    EXPECT_EQ(dir.Read("pelnix.dat"), entries);
    EXPECT_EQ(NewFiles(), std::vector<string>{});
  }
}

}  // namespace
}  // namespace e2e
