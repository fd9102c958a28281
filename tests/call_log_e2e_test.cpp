// End-to-end tests of the door's call log: one line per call for each way a
// call ends (the signal's included), the file PELNIX_LOG names or none, and
// a log that cannot be written, which costs the call nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "testing/door_screen_bytes.h"
#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/stderr_capture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kField;

const std::string kScreen = "screen\r\n";
// The time, then node 1 at the host files' 2400 bps.
const std::regex kTimeAndCall(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t1\t2400\t)");

// The line's fields behind the time, node and speed, or "" when the line is
// not of that shape.
std::string AfterTheCall(const std::string& line) {
  std::smatch m;
  if (!std::regex_search(line, m, kTimeAndCall) || m.position(0) != 0) return "";
  return m.suffix();
}

TEST(CallLog, OneLinePerCallForEachEnd) {
  struct Case {
    const char* what;
    std::function<void(DoorSession&)> act;
    int exitCode;
    std::string fields;  // outcome, caller and entry, with the line end
  };
  const Case kCases[] = {
      {"saved", [](DoorSession& d) { d.SendCaller("C:\\dos\xe1\r"); }, 0,
       "saved\tSam \\\\o/\tC:\\\\dos\xe1\n"},
      {"nothing", [](DoorSession& d) { d.SendCaller("\r"); }, 0, "nothing\tSam \\\\o/\t\n"},
      {"hung-up", [](DoorSession& d) { d.HangUp(); }, 0, "hung-up\tSam \\\\o/\t\n"},
      {"the board ends the door", [](DoorSession& d) { d.Signal(SIGTERM); }, 255,
       "break\tSam \\\\o/\t\n"},
      {"the break key", [](DoorSession& d) { d.PressLocal("\x03"); }, 255, "break\tSam \\\\o/\t\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {"PELNIX_CALLER=Sam \\o/"});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    c.act(door);
    EXPECT_EQ(door.Wait(), c.exitCode);
    EXPECT_EQ(AfterTheCall(dir.Read("pelnix.log")), c.fields) << dir.Read("pelnix.log");
  }
}

// A caller who walks away, or whose time on the board runs out, leaves the
// field empty: the log says which, not "nothing".
TEST(CallLog, IdleAndTimeUpCallsSayWhy) {
  struct Case {
    const char* limit;
    std::string fields;
  };
  const Case kCases[] = {
      {"PELNIX_IDLE_SECONDS=1", "idle\tSam\t\n"},
      {"PELNIX_TIME_LEFT_SECONDS=1", "time-up\tSam\t\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.limit);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {"PELNIX_CALLER=Sam", c.limit});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(AfterTheCall(dir.Read("pelnix.log")), c.fields) << dir.Read("pelnix.log");
  }
}

TEST(CallLog, FailedCallsAndCallsThatNeverStarted) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "");
  dir.Remove("pelnix.ans");
  DoorSession failed(dir);
  EXPECT_EQ(failed.Wait(), 2);
  EXPECT_EQ(AfterTheCall(dir.Read("pelnix.log")), "failed 002\t\t\n");

  dir.Remove("pelnix.log");
  dir.Remove("EXITINFO.BBS");
  DoorSession neverStarted(dir);
  EXPECT_EQ(neverStarted.Wait(), 0);
  EXPECT_FALSE(dir.Exists("pelnix.log")) << "start-up ended it";
}

// Calls append; the file PELNIX_LOG names is used instead, with the mode
// 0640 less the umask, and PELNIX_LOG=none keeps no log.
TEST(CallLog, WhereTheLogGoes) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "");
  const std::string elsewhere = dir.PathOf("calls.log");
  for (const char* keys : {"a\r", "b\r"}) {
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {"PELNIX_LOG=" + elsewhere});
    ASSERT_TRUE(door.WaitForCaller(kField));
    door.SendCaller(keys);
    EXPECT_EQ(door.Wait(), 0);
  }
  const std::string log = dir.Read("calls.log");
  const std::size_t firstEnd = log.find('\n') + 1;
  EXPECT_EQ(AfterTheCall(log.substr(0, firstEnd)), "saved\t\ta\n");
  EXPECT_EQ(AfterTheCall(log.substr(firstEnd)), "saved\t\tb\n");
  EXPECT_FALSE(dir.Exists("pelnix.log"));
  const mode_t mask = umask(022);
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(elsewhere.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640 & ~mask);

  DoorSession none(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {"PELNIX_LOG=none"});
  ASSERT_TRUE(none.WaitForCaller(kField));
  none.SendCaller("c\r");
  EXPECT_EQ(none.Wait(), 0);
  EXPECT_FALSE(dir.Exists("none"));
  EXPECT_FALSE(dir.Exists("pelnix.log"));
  EXPECT_EQ(dir.Read("pelnix.dat"), "a\r\nb\r\nc\r\n");
}

TEST(CallLog, ALogThatCannotBeOpenedCostsTheCallNothing) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "");
  platform::StderrCapture errors;
  DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()},
                   {"PELNIX_LOG=" + dir.PathOf("gone/calls.log")});
  ASSERT_TRUE(door.WaitForCaller(kField));
  door.SendCaller("kept\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(errors.Stop(), "pelnix-door: no call log: cannot open " + dir.PathOf("gone/calls.log") +
                               ": No such file or directory\n");
  EXPECT_EQ(dir.Read("pelnix.dat"), "kept\r\n");
}

}  // namespace
