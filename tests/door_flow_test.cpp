// End-to-end runs of the built door: the exact bytes that the caller and the
// local screen receive, the entries file left behind and the exit code, for
// saving and aborting runs, the ways a run stops on a file failure, the
// control lines, the end-marker cut, a hang-up after the save and twenty
// nodes saving into one entries file at the same moment.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/run_program.h"
#include "testing/stderr_capture.h"
#include "testing/temp_dir.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kAborting;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kSaving;

const std::string kScreen = "\x1b[1;36mHello\r\n";

// A door directory with the usual control file and a screen file whose
// 0x1A hides the rest.
void FillDoorFiles(const DoorDirectory& dir, const std::string& entries) {
  e2e::FillDoorFiles(dir, kScreen + "\x1A" + "never shown", entries);
}

struct RunResult {
  int exitCode;
  std::string caller;
  std::string local;
};

// One remote run: waits for the field, the caller types the keys.
RunResult RunTyping(const DoorDirectory& dir, const std::string& field, const std::string& keys) {
  DoorSession door(dir);
  EXPECT_TRUE(door.WaitForCaller(field)) << "caller got: " << door.Caller();
  door.SendCaller(keys);
  int code = door.Wait();
  return {code, door.Caller(), door.Local()};
}

TEST(DoorFlow, SavingAndAbortingRunsSendTheExactBytes) {
  struct Case {
    const char* name;
    std::string keys;
    std::string echo;  // what the field shows of the keys
    std::string message;
    std::string entriesAfter;
  };
  const Case kCases[] = {
      {"typed and Enter saves", "abc\r", "abc", kSaving, "old\r\nabc\r\n"},
      {"Enter at once aborts", "\r", "", kAborting, "old\r\n"},
      {"typed and Escape saves too", "xyz\x1b", "xyz", kSaving, "old\r\nxyz\r\n"},
      {"typed then erased aborts", "a\b\r", "a\x1b[5;10H \x1b[5;10H", kAborting, "old\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    FillDoorFiles(dir, "old\r\n");
    RunResult run = RunTyping(dir, kField, c.keys);
    const std::string expected = kClear + kScreen + kField + c.echo + c.message + kFarewell;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.caller, expected);
    EXPECT_EQ(run.local, expected);
    EXPECT_EQ(dir.Read("pelnix.dat"), c.entriesAfter);
  }
}

TEST(DoorFlow, LocalCallShowsTheRunOnTheLocalScreenOnly) {
  DoorDirectory dir(/*localCall=*/true);
  FillDoorFiles(dir, "");
  DoorSession door(dir, {"1", "1", dir.Prefix(), dir.Prefix()}, {"FOSSIL_COM1=none"});
  ASSERT_TRUE(door.WaitForLocal(kField)) << door.Local();
  door.PressLocal("hi\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.Local(), kClear + kScreen + kField + "hi" + kSaving + kFarewell);
  EXPECT_EQ(dir.Read("pelnix.dat"), "hi\r\n");
}

TEST(DoorFlow, FileFailuresStopTheRunWhereTheyAreChecked) {
  struct Case {
    const char* name;
    const char* missing;
    std::string callerGets;  // everything before the checked output that stops it
  };
  const Case kCases[] = {
      {"control file missing: before the screen is cleared", "pelnix.ctl", ""},
      {"screen file missing: at the clear-screen", "pelnix.ans", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    FillDoorFiles(dir, "old\r\n");
    dir.Remove(c.missing);
    DoorSession door(dir);
    EXPECT_EQ(door.Wait(), 2);
    EXPECT_EQ(door.Caller(), c.callerGets);
    EXPECT_TRUE(door.Local().starts_with(c.callerGets)) << door.Local();
    EXPECT_NE(door.Local().find("Runtime error 002", c.callerGets.size()), std::string::npos)
        << door.Local();
    EXPECT_EQ(door.Local().find("\x1b[", c.callerGets.size()), std::string::npos) << door.Local();
    EXPECT_FALSE(dir.Exists(c.missing)) << "the door never creates it";
  }
}

// A missing entries file is created empty before the field, with the mode
// an editor would give it, and the call goes on; the local screen (the
// door's standard error says so.
TEST(DoorFlow, MissingEntriesFileIsCreatedAndTheCallGoesOn) {
  DoorDirectory dir;
  FillDoorFiles(dir, "");
  dir.Remove("pelnix.dat");
  const mode_t mask = umask(022);
  umask(mask);
  platform::StderrCapture errors;
  RunResult run = RunTyping(dir, kField, "abc\r");
  EXPECT_EQ(errors.Stop(),
            "pelnix-door: " + dir.PathOf("pelnix.dat") + " was missing and is created empty\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.caller, kClear + kScreen + kField + "abc" + kSaving + kFarewell);
  EXPECT_EQ(dir.Read("pelnix.dat"), "abc\r\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.PathOf("pelnix.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(DoorFlow, ReadOnlyEntriesFileStopsWithFive) {
  DoorDirectory dir;
  FillDoorFiles(dir, "old\r\n");
  if (!dir.MakeReadOnly("pelnix.dat")) GTEST_SKIP() << platform::kNoReadOnlyFile;
  DoorSession door(dir);
  EXPECT_EQ(door.Wait(), 5);
  EXPECT_EQ(door.Caller(), kClear + kScreen);
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
}

TEST(DoorFlow, ControlLinesKeepTheLowEightBits) {
  struct Case {
    const char* name;
    std::string control;
    std::string field;
    std::string keys;
    std::string echo;
    std::string entries;
  };
  const Case kCases[] = {
      {"leading blanks skipped, 300 is 44, length 3", " 7\r\n300\r\n3\r\n14\r\n",
       "\x1b[44;7H\x1b[1;33;40m", "abcd\r", "abc", "abc\r\n"},
      {"-1 is 255", "-1\r\n5\r\n40\r\n7\r\n", "\x1b[5;255H\x1b[0;37;40m", "q\r", "q", "q\r\n"},
      {"not a number is 0", "x\r\n5\r\n40\r\n1\r\n", "\x1b[5;0H\x1b[0;34;40m", "q\r", "q", "q\r\n"},
      {"missing lines are 0: nothing can be typed", "10\r\n5\r\n", "\x1b[5;10H\x1b[0;30;40m",
       "abc\r", "", ""},
      {"written by a Linux editor: LF ends a line", "10\n5\n40\n14\n", "\x1b[5;10H\x1b[1;33;40m",
       "hi\r", "hi", "hi\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    FillDoorFiles(dir, "");
    dir.Write("pelnix.ctl", c.control);
    RunResult run = RunTyping(dir, c.field, c.keys);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.caller, kClear + kScreen + c.field + c.echo +
                              (c.entries.empty() ? kAborting : kSaving) + kFarewell);
    EXPECT_EQ(dir.Read("pelnix.dat"), c.entries);
  }
}

TEST(DoorFlow, EveryRunCutsTheEndMarker) {
  struct Case {
    const char* name;
    std::string before;
    std::string keys;
    std::string after;
  };
  const std::string early = std::string(10, 'a') + "\x1A" + std::string(189, 'b');
  const Case kCases[] = {
      {"last byte 0x1A, an entry starts there", "old\r\n\x1A", "new\r", "old\r\nnew\r\n"},
      {"last byte 0x1A, an empty entry still cuts it", "old\r\n\x1A", "\r", "old\r\n"},
      {"0x1A in the last line", "xy\x1Az\r\n", "new\r", "xynew\r\n"},
      {"0x1A before the last 128 bytes stays", early, "new\r", early + "new\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    FillDoorFiles(dir, c.before);
    RunResult run = RunTyping(dir, kField, c.keys);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), c.after);
  }
}

// A board may start the door with a standard stream closed. No file the door
// opens may then take that stream's place: the caller still gets the whole
// run and the entries file only the entry.
TEST(DoorFlow, ClosedStandardStreamsTakeNoFile) {
  struct Case {
    const char* name;
    const char* closing;  // the shell's redirection that closes them
  };
  const Case kCases[] = {
      {"standard output closed", ">&-"},
      {"standard input closed", "<&-"},
      {"all three closed", "<&- >&- 2>&-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    FillDoorFiles(dir, "old\r\n");
    int line[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, line), 0);
    // The keys wait on the line until the editor reads them.
    ASSERT_EQ(write(line[0], "abc\r", 4), 4);
    e2e::RunOptions options;
    options.prefix = {"sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.closing};
    options.args = {"1", "2", dir.Prefix(), dir.Prefix()};
    options.setEnv = {"RA=" + dir.Path(), "FOSSIL_COM2=fd:3"};
    options.workingDirectory = dir.Path();
    options.descriptors = {{3, line[1]}};
    e2e::RunResult run = e2e::RunProgram(e2e::ProgramPath("door"), options);
    close(line[1]);
    std::string caller;
    e2e::ReadAvailable(line[0], &caller);
    close(line[0]);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(caller, kClear + kScreen + kField + "abc" + kSaving + kFarewell);
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\nabc\r\n");
  }
}

// The caller hangs up while the saving message stands: the entry is whole.
TEST(DoorFlow, HangUpAfterTheSaveKeepsTheWholeEntry) {
  DoorDirectory dir;
  FillDoorFiles(dir, "old\r\n");
  DoorSession door(dir);
  ASSERT_TRUE(door.WaitForCaller(kField));
  door.SendCaller("kept whole\r");
  ASSERT_TRUE(door.WaitForCaller(kSaving));
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  // Noticed in the pause as a rule; by the farewell on a badly stalled machine.
  const std::string& local = door.Local();
  EXPECT_TRUE(local.ends_with(e2e::kCarrierLost + "\r\n") || local.ends_with(e2e::kHangUp + "\r\n"))
      << local;
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\nkept whole\r\n");
}

// Twenty nodes share one entries file; their callers all press Enter at
// the same moment, long after every door opened the file.
TEST(DoorFlow, TwentyNodesSavingAtOnceKeepEveryEntryWhole) {
  constexpr int kNodes = 20;
  DoorDirectory dir;
  FillDoorFiles(dir, "old\r\n\x1A");
  std::vector<std::unique_ptr<DoorSession>> doors;
  for (int node = 1; node <= kNodes; ++node) {
    doors.push_back(std::make_unique<DoorSession>(
        dir, std::vector<std::string>{std::to_string(node), "2", dir.Prefix(), dir.Prefix()}));
  }
  std::vector<std::string> expected{"old"};
  for (int node = 1; node <= kNodes; ++node) {
    ASSERT_TRUE(doors[node - 1]->WaitForCaller(kField)) << "node " << node;
    std::string entry = "an entry from node " + std::to_string(node) + std::string(15, '.');
    doors[node - 1]->SendCaller(entry);
    expected.push_back(entry);
  }
  for (auto& door : doors) door->SendCaller("\r");
  for (int node = 1; node <= kNodes; ++node) {
    EXPECT_EQ(doors[node - 1]->Wait(), 0) << "node " << node;
  }

  std::string stored = dir.Read("pelnix.dat");
  std::vector<std::string> lines;
  ASSERT_TRUE(e2e::SplitEntries(stored, lines)) << "a line without its end: " << stored;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "old");
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

}  // namespace
