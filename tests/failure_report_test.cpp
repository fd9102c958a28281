// The line on standard error that tells a sysop which file ended a run and
// why, for the built door and picker run as a board runs them: the path that
// was tried, made absolute, and the system's reason, while standard output
// and the exit code stay as they are without it. Also the line of a `none`
// line that meets a remote call, and the line end that comes first when
// standard error was left in the middle of a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/door_child.h"
#include "testing/door_screen_bytes.h"
#include "testing/picker_texts.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

using platform::TempDir;
using std::string;

const string kScreen = "\x1b[1;36mHello\r\n";

// A door directory that is the board's too: CONFIG.RA, EXITINFO.BBS of a
// call at that speed, the control, screen and entries files; and the door
// started on it as the board starts it, on a `none` line.
void DoorOn(const TempDir& dir, RunOptions& options, uint16_t connectSpeed = 0) {
  dir.Write("CONFIG.RA", string(kConfigRecordSize, '\0'));
  string exitInfo(kExitInfoRecordSize, '\0');
  exitInfo[0] = static_cast<char>(connectSpeed & 0xFF);
  exitInfo[1] = static_cast<char>(connectSpeed >> 8);
  dir.Write("EXITINFO.BBS", exitInfo);
  dir.Write("pelnix.ctl", kControl);
  dir.Write("pelnix.ans", kScreen);
  dir.Write("pelnix.dat", "old\r\n");
  options.args = {"5", "2", dir.Prefix(), dir.Prefix()};
  options.setEnv = {"RA=" + dir.Path(), "FOSSIL_COM2=none"};
  options.unsetEnv = {"FOSSIL_COM"};
  // The local keyboard stays open, so that no end of input ends the run.
  options.keepInputOpen = true;
}

// The picker on settings with these two names, and an entries file.
void PickerOn(const TempDir& dir, RunOptions& options, const string& displayName,
              const string& entriesName) {
  dir.Write("pelnix.set", Lines({displayName, entriesName, "10", "5", "14"}));
  dir.Write("pelnix.dat", Lines({"only"}));
  options.args = {dir.Prefix()};
}

// The text with every "$D" replaced by the directory's path.
string InDirectory(string text, const TempDir& dir) {
  for (std::size_t at; (at = text.find("$D")) != string::npos;) text.replace(at, 2, dir.Path());
  return text;
}

TEST(FailureReport, NamesThePathAndTheReasonOnStandardError) {
  struct Case {
    const char* what;
    const char* program;
    // Lays the files and fills the command line and the environment.
    std::function<void(const TempDir&, RunOptions&)> prepare;
    // Standard output: these bytes, then the run-time error report of that
    // code from that file when there is one.
    string output = "";
    const char* reportDigits = nullptr;
    const char* reportFile = nullptr;
    int exitCode = 0;
    string errors;                // "$D" stands for the directory
    bool looksInTheRoot = false;  // for CONFIG.RA, which must not be there
  };
  const Case kCases[] = {
      {.what = "door: CONFIG.RA missing, RA unset",
       .program = "door",
       .prepare =
           [](const TempDir& d, RunOptions& o) {
             DoorOn(d, o);
             o.setEnv = {"FOSSIL_COM2=none"};
             o.unsetEnv.push_back("RA");
           },
       .output = kConfigFailed,
       .errors = "pelnix-door: cannot open /CONFIG.RA for reading and writing: No such file or "
                 "directory (RA is not set)\n",
       .looksInTheRoot = true},
      {.what = "door: CONFIG.RA missing in the host directory RA names",
       .program = "door",
       .prepare =
           [](const TempDir& d, RunOptions& o) {
             DoorOn(d, o);
             d.Remove("CONFIG.RA");
           },
       .output = kConfigFailed,
       .errors = "pelnix-door: cannot open $D/CONFIG.RA for reading and writing: No such file or "
                 "directory (RA is $D)\n"},
      {.what = "door: EXITINFO.BBS one byte short",
       .program = "door",
       .prepare =
           [](const TempDir& d, RunOptions& o) {
             DoorOn(d, o);
             d.Write("EXITINFO.BBS", string(kExitInfoRecordSize - 1, '\0'));
           },
       .reportDigits = "100",
       .reportFile = "door_startup.cpp",
       .exitCode = 100,
       .errors = "pelnix-door: cannot read $D/EXITINFO.BBS: holds 2362 bytes, shorter than its "
                 "2363-byte record\n"},
      {.what = "door: EXITINFO.BBS missing, its directory found in another case",
       .program = "door",
       .prepare =
           [](const TempDir& d, RunOptions& o) {
             DoorOn(d, o);
             d.MakeDirectory("Node");
             d.Remove("EXITINFO.BBS");
             o.args[2] = d.PathOf("NODE\\");
           },
       .output = kExitInfoFailed,
       .errors =
           "pelnix-door: cannot open $D/Node/EXITINFO.BBS for reading and writing: No such file "
           "or directory\n"},
      {.what = "door: entries file a directory",
       .program = "door",
       .prepare =
           [](const TempDir& d, RunOptions& o) {
             DoorOn(d, o);
             d.Remove("pelnix.dat");
             d.MakeDirectory("pelnix.dat");
           },
       .output = kClear + kScreen,
       .reportDigits = "005",
       .reportFile = "remote.cpp",
       .exitCode = 5,
       .errors = "pelnix-door: cannot open $D/pelnix.dat for reading and writing: Is a "
                 "directory\n"},
      {.what = "door: a `none` line in a call at 2400",
       .program = "door",
       .prepare = [](const TempDir& d, RunOptions& o) { DoorOn(d, o, 2400); },
       .output = LossEnding(kHangUp),
       .errors = "pelnix-door: fossil port 1: FOSSIL_COM2=none: none serves local calls only "
                 "(connect speed 0 "
                 "in EXITINFO.BBS), but EXITINFO.BBS gives connect speed 2400\n"},
      {.what = "picker: settings file missing",
       .program = "picker",
       .prepare = [](const TempDir& d, RunOptions& o) { o.args = {d.Prefix()}; },
       .errors =
           kSetMessage +
           "pelnix-picker: cannot open $D/pelnix.set for reading: No such file or directory\n"},
      {.what = "picker: entries file of another name missing",
       .program = "picker",
       .prepare = [](const TempDir& d,
                     RunOptions& o) { PickerOn(d, o, "news.ans", "entries.txt"); },
       .errors =
           kDatMessage +
           "pelnix-picker: cannot open $D/entries.txt for reading: No such file or directory\n"},
      {.what = "picker: display file a directory",
       .program = "picker",
       .prepare =
           [](const TempDir& d, RunOptions& o) {
             PickerOn(d, o, "NEWS.ANS", "pelnix.dat");
             d.MakeDirectory("news.ans");
           },
       .reportDigits = "005",
       .reportFile = "picker_main.cpp",
       .exitCode = 5,
       .errors = "pelnix-picker: cannot create $D/news.ans: Is a directory\n"},
      {.what = "picker: display file in a missing directory",
       .program = "picker",
       .prepare = [](const TempDir& d,
                     RunOptions& o) { PickerOn(d, o, "gone/news.ans", "pelnix.dat"); },
       .reportDigits = "003",
       .reportFile = "picker_main.cpp",
       .exitCode = 3,
       .errors = "pelnix-picker: cannot create $D/gone/news.ans: No such file or directory\n"},
      // The console's announcement has no line end, so one comes first.
      {.what = "picker: display file on a full device",
       .program = "picker",
       .prepare = [](const TempDir& d,
                     RunOptions& o) { PickerOn(d, o, "/dev/full", "pelnix.dat"); },
       .reportDigits = "101",
       .reportFile = "picker_main.cpp",
       .exitCode = 101,
       .errors = "Getting Number 1 Of 1\n"
                 "pelnix-picker: cannot write /dev/full: No space left on device\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    if (c.looksInTheRoot && std::filesystem::exists("/CONFIG.RA")) continue;
    TempDir dir;
    RunOptions options;
    c.prepare(dir, options);
    options.workingDirectory = dir.Path();
    options.timeoutMs = 60000;
    RunResult r = RunProgram(ProgramPath(c.program), options);
    if (c.reportDigits == nullptr) {
      EXPECT_EQ(r.output, c.output);
    } else {
      ASSERT_TRUE(r.output.starts_with(c.output)) << r.output;
      EXPECT_TRUE(IsReport(r.output.substr(c.output.size()), c.reportDigits, c.reportFile))
          << r.output;
    }
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.errors, InDirectory(c.errors, dir));
  }
}

// With both streams on one pipe, the line comes after everything the
// program wrote to standard output, and with no line end in front where
// that ended a line.
TEST(FailureReport, FollowsStandardOutputOnASharedPipe) {
  struct Case {
    const char* what;
    const char* program;
    std::function<void(const TempDir&, RunOptions&)> prepare;
    string before;       // the start of the shared stream
    const char* report;  // then the run-time error report of that code, if any
    int exitCode;
    string line;  // and the line at its end
  } const kCases[] = {
      {"picker: the report behind the announcement", "picker",
       [](const TempDir& d, RunOptions& o) { PickerOn(d, o, "/dev/full", "pelnix.dat"); },
       "Getting Number 1 Of 1", "101", 101,
       "pelnix-picker: cannot write /dev/full: No space left on device\n"},
      {"door: the hang-up message", "door",
       [](const TempDir& d, RunOptions& o) { DoorOn(d, o, 2400); }, LossEnding(kHangUp), nullptr, 0,
       "pelnix-door: fossil port 1: FOSSIL_COM2=none: none serves local calls only (connect speed "
       "0 "
       "in EXITINFO.BBS), but EXITINFO.BBS gives connect speed 2400\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    RunOptions options;
    c.prepare(dir, options);
    options.prefix = {"sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
    options.workingDirectory = dir.Path();
    RunResult r = RunProgram(ProgramPath(c.program), options);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.errors, "");
    ASSERT_TRUE(r.output.starts_with(c.before) && r.output.ends_with(c.line)) << r.output;
    std::string_view between = std::string_view(r.output).substr(
        c.before.size(), r.output.size() - c.before.size() - c.line.size());
    if (c.report == nullptr) {
      EXPECT_EQ(between, "");
    } else {
      EXPECT_TRUE(IsReport(between, c.report, "picker_main.cpp")) << r.output;
    }
  }
}

}  // namespace
}  // namespace e2e
