// The built picker, run as a board runs it, in a temporary directory: the
// example under a frozen clock, every way a run can fail, and the edge cases
// of its settings and entries files. The console text is on standard error,
// the run-time error report on standard output.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/picker_texts.h"
#include "testing/program_architecture.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

using platform::TempDir;
using std::string;

// This build has AddressSanitizer, and so has the picker it built: the
// frozen clock's library then calls clock_gettime into itself and the run
// hangs, so the frozen-clock run is left to the other builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The run-time error report of the picker for that code.
bool IsReport(const string& output, const string& digits) {
  return e2e::IsReport(output, digits, "picker_main.cpp");
}

class PickerRun : public ::testing::Test {
 protected:
  RunResult Run(std::vector<string> args, RunOptions options = {}) {
    options.args = std::move(args);
    if (options.workingDirectory.empty()) options.workingDirectory = dir.Path();
    options.setEnv.push_back("TZ=UTC");
    return RunProgram(ProgramPath("picker"), options);
  }
  RunResult Run() { return Run({dir.Prefix()}); }
  // A run on another directory than the fixture's, working in it.
  RunResult RunIn(const TempDir& other) {
    RunOptions options;
    options.args = {other.Prefix()};
    options.workingDirectory = other.Path();
    return RunProgram(ProgramPath("picker"), options);
  }

  void ExampleSettings() {
    dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
  }

  TempDir dir;
};

TEST_F(PickerRun, ExampleUnderAFrozenClock) {
  if (!HaveCommand("faketime"))
    GTEST_SKIP() << "faketime is not installed (Debian package faketime)";
  if (!SameArchitectureAsThisProgram(CommandPath("faketime"))) {
    GTEST_SKIP() << "faketime is built for another processor than this test and the picker, so "
                    "its library cannot be loaded into the picker (an emulated cross build); "
                    "the native builds run this example";
  }
  if (kAddressSanitizer) {
    GTEST_SKIP() << "faketime cannot freeze the clock of a program built with AddressSanitizer "
                    "(its clock_gettime calls itself); the other builds run this example";
  }
  ExampleSettings();
  std::vector<string> entries;
  for (int i = 1; i <= 10; ++i) entries.push_back("Entry number " + std::to_string(i));
  entries[7] = "Hello";
  dir.Write("pelnix.dat", Lines(entries));
  RunOptions options;
  options.prefix = {"faketime", "-f", "2026-12-22 12:34:56.78"};
  RunResult r = Run({dir.Prefix()}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(dir.Read("news.ans"), "\x1b[1;33;40m\x1b[5;10HHello");
  EXPECT_EQ(r.errors,
            "Getting Number 8 Of 10"
            "10514"
            "Hello");
  EXPECT_EQ(r.output, "");
}

TEST_F(PickerRun, CompleteRunWritesOneOfTheEntries) {
  ExampleSettings();
  dir.Write("pelnix.dat", Lines({"alpha", "beta", "gamma"}));
  dir.Write("news.ans", string(500, 'o'));
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  const string head = "\x1b[1;33;40m\x1b[5;10H";
  string display = dir.Read("news.ans");
  ASSERT_EQ(display.substr(0, head.size()), head);
  string text = display.substr(head.size());
  ASSERT_TRUE(text == "alpha" || text == "beta" || text == "gamma") << text;
  int number = text == "alpha" ? 1 : text == "beta" ? 2 : 3;
  EXPECT_EQ(r.errors, "Getting Number " + std::to_string(number) +
                          " Of 3"
                          "10514" +
                          text);
}

TEST_F(PickerRun, FilesThatCannotBeReadGetTheirMessage) {
  const string kMissing = "No such file or directory";
  const string kDirectory = "Is a directory";
  struct Case {
    const char* what;
    void (*prepare)(TempDir&);
    string message;
    const char* file;  // named on standard error after the message, with the reason
    string reason;
  } const kCases[] = {
      {"settings missing", [](TempDir&) {}, kSetMessage, "pelnix.set", kMissing},
      {"settings a directory", [](TempDir& d) { d.MakeDirectory("pelnix.set"); }, kSetMessage,
       "pelnix.set", kDirectory},
      {"entries missing",
       [](TempDir& d) {
         d.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "1", "1", "1"}));
       },
       kDatMessage, "pelnix.dat", kMissing},
      {"entries a directory",
       [](TempDir& d) {
         d.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "1", "1", "1"}));
         d.MakeDirectory("pelnix.dat");
       },
       kDatMessage, "pelnix.dat", kDirectory},
      {"entries in a missing directory",
       [](TempDir& d) {
         d.Write("pelnix.set", Lines({"news.ans", "nowhere/pelnix.dat", "1", "1", "1"}));
       },
       kDatMessage, "nowhere/pelnix.dat", kMissing},
      {"entries named otherwise",
       [](TempDir& d) {
         d.Write("pelnix.set", Lines({"news.ans", "other.txt", "1", "1", "1"}));
       },
       kDatMessage, "other.txt", kMissing},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    c.prepare(fresh);
    fresh.Write("news.ans", "the display as it was");
    RunResult r = RunIn(fresh);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, c.message + "pelnix-picker: cannot open " + fresh.PathOf(c.file) +
                            " for reading: " + c.reason + "\n");
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(fresh.Read("news.ans"), "the display as it was");
  }
}

TEST_F(PickerRun, DisplayFileInAMissingDirectoryIs3) {
  dir.Write("pelnix.set", Lines({"gone/news.ans", "pelnix.dat", "10", "5", "14"}));
  dir.Write("pelnix.dat", Lines({"one"}));
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_TRUE(IsReport(r.output, "003")) << r.output;
  EXPECT_EQ(r.errors, "pelnix-picker: cannot create " + dir.PathOf("gone/news.ans") +
                          ": No such file or directory\n");
  EXPECT_FALSE(dir.Exists("gone"));
}

TEST_F(PickerRun, ReadOnlyDisplayFileIs5) {
  ExampleSettings();
  dir.Write("pelnix.dat", Lines({"one"}));
  dir.Write("news.ans", "protected");
  if (!dir.MakeReadOnly("news.ans")) {
    GTEST_SKIP() << platform::kNoReadOnlyFile;
  }
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_TRUE(IsReport(r.output, "005")) << r.output;
  // Root meets the immutable flag, anyone else the permission bits.
  EXPECT_EQ(r.errors, "pelnix-picker: cannot create " + dir.PathOf("news.ans") + ": " +
                          (geteuid() == 0 ? "Operation not permitted" : "Permission denied") +
                          "\n");
  EXPECT_EQ(dir.Read("news.ans"), "protected");
}

// /proc/self/mem refuses a read at its first byte: a file that opens but
// cannot be read, for the settings through a link and for the entries.
TEST_F(PickerRun, ReadFailuresEndTheRunWithTheirCode) {
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "/proc/self/mem is not readable here";
  struct Case {
    const char* what;
    bool settingsFail;
  } const kCases[] = {{"settings", true}, {"entries", false}};
  // Named as the picker tried it: the link's own path, the entries' name.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    if (c.settingsFail) {
      std::filesystem::create_symlink("/proc/self/mem", fresh.PathOf("pelnix.set"));
    } else {
      fresh.Write("pelnix.set", Lines({"news.ans", "/proc/self/mem", "1", "1", "1"}));
    }
    fresh.Write("news.ans", "before");
    RunResult r = RunIn(fresh);
    EXPECT_EQ(r.exitCode, 162);
    EXPECT_TRUE(IsReport(r.output, "162")) << r.output;
    string tried = c.settingsFail ? fresh.PathOf("pelnix.set") : "/proc/self/mem";
    EXPECT_EQ(r.errors, "pelnix-picker: cannot read " + tried + ": Input/output error\n");
    // The display file keeps its text: the new one never took its place.
    EXPECT_EQ(fresh.Read("news.ans"), "before");
  }
}

TEST_F(PickerRun, FullDiskIs101) {
  struct Case {
    const char* what;
    string displayName;
    std::vector<string> prefix;
  } const kCases[] = {
      // A device that is always full refuses the first write.
      {"full device", "/dev/full", {}},
      // A file size limit of 0 fills the disk at once; the held text goes
      // out at the close.
      {"size limit", "news.ans", {"sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Write("pelnix.set", Lines({c.displayName, "pelnix.dat", "10", "5", "14"}));
    dir.Write("pelnix.dat", Lines({"one"}));
    RunOptions options;
    options.prefix = c.prefix;
    RunResult r = Run({dir.Prefix()}, options);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_TRUE(IsReport(r.output, "101")) << r.output;
  }
  // The new display file that did not fit is gone again, and none was put
  // in place.
  EXPECT_FALSE(dir.Exists("news.ans"));
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST_F(PickerRun, BreakKeyEndsWith255AndNoReport) {
  // The entries come from the standard input, which stays open: the picker
  // waits in its count until the break key comes.
  dir.Write("pelnix.set", Lines({"news.ans", "", "10", "5", "14"}));
  RunOptions options;
  options.input = "first\r\n";
  options.keepInputOpen = true;
  options.signal = SIGINT;
  // Once the new display file is there, the count has begun.
  options.signalWhen = [this] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      if (entry.path().filename().string().starts_with(".news.ans.")) return true;
    }
    return false;
  };
  RunResult r = Run({dir.Prefix()}, options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.output, "");
}

// Blanks and tabs around a number are no part of it; a line that is still
// no number, or is missing, gives 0 and says so on standard error, before
// the picker's report.
TEST_F(PickerRun, SettingsLinesThatAreNotWholeNumbers) {
  const string set = dir.Prefix() + "pelnix.set";
  struct Case {
    const char* what;
    string settings;
    string sequences;
    string echo;
    string notes;  // the lines on standard error before the report
  } const kCases[] = {
      {"two lines only", Lines({"news.ans", "pelnix.dat"}), "\x1b[0;30;40m\x1b[0;0H", "000",
       "pelnix-picker: " + set + " line 3 is missing, 0 is used\n" + "pelnix-picker: " + set +
           " line 4 is missing, 0 is used\n" + "pelnix-picker: " + set +
           " line 5 is missing, 0 is used\n"},
      {"trailing blanks and words", Lines({"news.ans", "pelnix.dat", "12 ", "five", "7\t"}),
       "\x1b[0;37;40m\x1b[0;12H", "1207",
       "pelnix-picker: " + set + " line 4 \"five\" is no number, 0 is used\n"},
      {"leading blank, wrapped byte", Lines({"news.ans", "pelnix.dat", " 12", "300", "$E"}),
       "\x1b[1;33;40m\x1b[44;12H", "124414", ""},
      {"decimal point", Lines({"news.ans", "pelnix.dat", "1.5", "2", "3"}),
       "\x1b[0;36;40m\x1b[2;0H", "023",
       "pelnix-picker: " + set + " line 3 \"1.5\" is no number, 0 is used\n"},
      {"written by a Linux editor", "news.ans\npelnix.dat\n12\n3\n7\n", "\x1b[0;37;40m\x1b[3;12H",
       "1237", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Write("pelnix.set", c.settings);
    dir.Write("pelnix.dat", Lines({"single"}));
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.Read("news.ans"), c.sequences + "single");
    EXPECT_EQ(r.errors, c.notes + "Getting Number 1 Of 1" + c.echo + "single");
  }
}

TEST_F(PickerRun, EntriesFilesAsLinesRead) {
  const string head = "\x1b[1;33;40m\x1b[5;10H";
  struct Case {
    const char* what;
    string entries;
    string announced;  // "Getting Number N Of C", when the draw is fixed
    string written;
  } const kCases[] = {
      {"empty", "", "Getting Number 0 Of 0", ""},
      {"one line", Lines({"lonely"}), "Getting Number 1 Of 1", "lonely"},
      {"LF line ends are one line", "one\ntwo\nthree\n", "Getting Number 1 Of 1",
       "one\ntwo\nthree\n"},
      {"end marker after one line", Lines({"kept"}) + "\x1a" + Lines({"hidden", "hidden"}),
       "Getting Number 1 Of 1", "kept"},
      {"300 characters", Lines({string(300, 'z')}), "Getting Number 1 Of 1", string(255, 'z')},
      {"no final line end", "last", "Getting Number 1 Of 1", "last"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ExampleSettings();
    dir.Write("pelnix.dat", c.entries);
    RunResult r = Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.Read("news.ans"), head + c.written);
    EXPECT_EQ(r.errors, c.announced + "10514" + c.written);
  }
}

TEST_F(PickerRun, EndMarkerStopsTheCount) {
  ExampleSettings();
  dir.Write("pelnix.dat",
            Lines({"a", "b", "c"}) + "\x1a" + Lines({"hidden1", "hidden2", "hidden3"}));
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.errors.find(" Of 3"
                          "10514"),
            string::npos)
      << r.errors;
  EXPECT_EQ(dir.Read("news.ans").find("hidden"), string::npos);
}

TEST_F(PickerRun, EmptyDisplayNameWritesToStandardOutput) {
  dir.Write("pelnix.set", Lines({"", "pelnix.dat", "10", "5", "14"}));
  dir.Write("pelnix.dat", Lines({"to stdout"}));
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "\x1b[1;33;40m\x1b[5;10Hto stdout");
  EXPECT_EQ(r.errors,
            "Getting Number 1 Of 1"
            "10514"
            "to stdout");
}

TEST_F(PickerRun, EmptyEntriesNameReadsTheStandardInput) {
  dir.Write("pelnix.set", Lines({"news.ans", "", "10", "5", "14"}));
  RunOptions options;
  options.input = Lines({"one", "two", "three", "four"});
  RunResult r = Run({dir.Prefix()}, options);
  EXPECT_EQ(r.exitCode, 0);
  // Counted from the standard input; the second reading goes on at its end.
  EXPECT_NE(r.errors.find(" Of 4"
                          "10514"),
            string::npos)
      << r.errors;
  EXPECT_EQ(dir.Read("news.ans"), "\x1b[1;33;40m\x1b[5;10H");
}

// A board may start the picker with a standard stream closed. No file the
// picker opens may then take that stream's place.
TEST_F(PickerRun, ClosedStandardStreamsTakeNoFile) {
  dir.Write("pelnix.dat", Lines({"entry"}));
  struct Case {
    const char* what;
    const char* closing;  // the shell's redirection that closes it
    std::vector<string> settings;
    string input;
    string report;  // the console text, "" when standard error is closed
  } const kCases[] = {
      {"standard error closed, entries from standard input",
       "2>&-",
       {"news.ans", "", "10", "5", "14"},
       Lines({"one", "two"}),
       ""},
      {"standard output closed, display to standard output",
       ">&-",
       {"", "pelnix.dat", "10", "5", "14"},
       "",
       "Getting Number 1 Of 1"
       "10514"
       "entry"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Write("pelnix.set", Lines(c.settings));
    dir.Write("news.ans", "old display");
    RunOptions options;
    options.prefix = {"sh", "-c", string("exec \"$0\" \"$@\" ") + c.closing};
    options.input = c.input;
    RunResult r = Run({dir.Prefix()}, options);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.errors, c.report);
    if (!c.settings[0].empty()) {
      // Read twice from the standard input, the second time at its end.
      EXPECT_EQ(dir.Read("news.ans"), "\x1b[1;33;40m\x1b[5;10H");
    }
  }
}

TEST_F(PickerRun, SettingsFileNameFromTheParameter) {
  dir.MakeDirectory("Bbs");
  dir.Write("Bbs/PELNIX.SET", Lines({"news.ans", "pelnix.dat", "1", "2", "3"}));
  dir.Write("bbspelnix.set", Lines({"glued.ans", "pelnix.dat", "1", "2", "3"}));
  dir.Write("pelnix.set", Lines({"here.ans", "pelnix.dat", "1", "2", "3"}));
  dir.Write("pelnix.dat", Lines({"entry"}));
  struct Case {
    const char* what;
    std::vector<string> args;
    const char* display;
  } const kCases[] = {
      {"directory with separator, other case", {dir.PathOf("bbs/")}, "news.ans"},
      {"backslash separator", {dir.Path() + "\\BBS\\"}, "news.ans"},
      {"no closing separator", {dir.PathOf("bbs")}, "glued.ans"},
      {"no parameter", {}, "here.ans"},
      {"further parameters ignored", {dir.Prefix(), "extra", "more"}, "here.ans"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(dir.Read(c.display), "\x1b[0;36;40m\x1b[2;1Hentry");
    std::filesystem::remove(dir.PathOf(c.display));
  }
}

}  // namespace
}  // namespace e2e
