// Tests of the call log's line: every field in its place, each outcome's
// name, the time's offset either side of UTC, and texts that cannot break
// the line's fields; where the log goes.
#include "common/call_log.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_platform.h"

namespace {

using namespace std::string_literals;

// Checks the log line byte for byte against whole expected strings, then its greatest length, then
// the choice of the log's path. The line tests fill a CallRecord by position, so the order of its
// fields matters here, and pass it straight to FormatCallLogLine. The path test binds an
// environment for each case and asks CallLogPath with the same usual path. Tables of cases drive
// two of the tests, with a trace that names the case that failed.
TEST(CallLogLine, HoldsEachFieldOfTheCall) {
  const platform::LocalDateTime kSummer = {2024, 7, 5, 9, 3, 7, 120};
  // 210 minutes west is 3 hours 30, which checks that the minus appears once and the minutes stay
  // positive.
  const platform::LocalDateTime kWest = {2023, 12, 31, 23, 59, 59, -210};
  const std::string k40(40, 'n');
  // 41 bytes in all. The cut to 36 keeps the backslash and 35 of the n's; showing then doubles the
  // backslash, so the field is 37 bytes long. Cutting after showing would leave only 34 n's.
  const std::string longCaller = "\\" + k40;
  struct Case {
    const char* what;
    CallRecord record;
    std::string line;
  };
  const Case kCases[] = {
      {"a saved entry",
       {kSummer, 3, 38400, CallOutcome::kSaved, 0, "Zed", "hello wall", {}},
       "2024-07-05T09:03:07+02:00\t3\t38400\tsaved\tZed\thello wall\n"},
      {"nothing saved: no entry",
       {kSummer, 1, 0, CallOutcome::kNothing, 0, "Zed", "ignored", {}},
       "2024-07-05T09:03:07+02:00\t1\t0\tnothing\tZed\t\n"},
      {"a failure with its code, west of UTC",
       {kWest, 255, 2400, CallOutcome::kFailed, 2, "", "", {}},
       "2023-12-31T23:59:59-03:30\t255\t2400\tfailed 002\t\t\n"},
      {"hung-up",
       {kSummer, 1, 1200, CallOutcome::kHungUp, 0, "", "", {}},
       "2024-07-05T09:03:07+02:00\t1\t1200\thung-up\t\t\n"},
      {"idle",
       {kSummer, 1, 1200, CallOutcome::kIdle, 0, "", "", {}},
       "2024-07-05T09:03:07+02:00\t1\t1200\tidle\t\t\n"},
      {"time-up",
       {kSummer, 1, 1200, CallOutcome::kTimeUp, 0, "", "", {}},
       "2024-07-05T09:03:07+02:00\t1\t1200\ttime-up\t\t\n"},
      {"break",
       {kSummer, 1, 1200, CallOutcome::kBreak, 0, "", "", {}},
       "2024-07-05T09:03:07+02:00\t1\t1200\tbreak\t\t\n"},
      {"an imported entry: its origin address in the node's place",
       {kSummer, 7, 0, CallOutcome::kImported, 0, "Sysop a", "from afar", "2:250/1.3"},
       "2024-07-05T09:03:07+02:00\t2:250/1.3\t0\timported\tSysop a\tfrom afar\n"},
      {"an imported entry's texts are shown too",
       {kSummer, 0, 0, CallOutcome::kImported, 0, "A\tB", "x\x1b[2J\\\x82", "1:2/3"},
       "2024-07-05T09:03:07+02:00\t1:2/3\t0\timported\tA\\x09B\tx\\x1b[2J\\\\\x82\n"},
      {"tabs, line ends, escapes and backslashes are shown, the upper half kept",
       {kSummer, 1, 0, CallOutcome::kSaved, 0, "A\tB", "x\ty\r\n\x1b[2J\\\x82\x7f", {}},
       "2024-07-05T09:03:07+02:00\t1\t0\tsaved\tA\\x09B\tx\\x09y\\x0d\\x0a\\x1b[2J\\\\\x82\\x7f\n"},
      {"the caller's name cut to 36 bytes before it is shown",
       {kSummer, 1, 0, CallOutcome::kNothing, 0, longCaller, "", {}},
       "2024-07-05T09:03:07+02:00\t1\t0\tnothing\t\\\\" + k40.substr(0, 35) + "\t\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // View points into the temporary line, so the string copies the bytes before the temporary
    // ends with this expression.
    EXPECT_EQ(std::string(FormatCallLogLine(c.record).View()), c.line);
  }
}

// The longest record still ends in its line end.
TEST(CallLogLine, LongestRecordFits) {
  // Control bytes are the worst case, as each is shown as four characters, such as \x01.
  const std::string caller(36, '\x01');
  const std::string entry(255, '\x1b');
  CallRecord record{
      {2024, 1, 1, 0, 0, 0, 0}, 255, 65535, CallOutcome::kSaved, 0, caller, entry, {}};
  const std::string line(FormatCallLogLine(record).View());
  EXPECT_TRUE(line.ends_with(std::string("\\x1b") + "\n"));
  // The fields in order: time, node, speed, "saved", caller and entry, each followed by one tab or
  // the LF. The sum is 1208, which leaves 72 of the 1280 bytes free.
  EXPECT_EQ(line.size(), 25 + 1 + 3 + 1 + 5 + 1 + 5 + 1 + 36 * 4 + 1 + 255 * 4 + 1);
}

// The log is the file PELNIX_LOG names, the usual one without it, and
// none for "none".
TEST(CallLogPath, FollowsPelnixLog) {
  struct Case {
    const char* what;
    const char* variable;  // nullptr: unset
    std::string path;
  };
  const Case kCases[] = {
      {"unset", nullptr, "/bbs/door/pelnix.log"},
      {"empty", "", "/bbs/door/pelnix.log"},
      {"a file", "/var/log/wall.log", "/var/log/wall.log"},
      {"a relative name as it is", "calls.log", "calls.log"},
      {"none", "none", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    platform::BoundEnvironment environment;
    // Keeps the unset case apart from the empty one, though both must lead to the usual path.
    if (c.variable != nullptr) environment.values["PELNIX_LOG"] = c.variable;
    EXPECT_EQ(CallLogPath("/bbs/door/pelnix.log"), c.path);
  }
}

}  // namespace
