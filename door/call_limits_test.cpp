// Tests of the call's limits on the entry field: the two variables as the
// door's environment gives them, and the line that says why a field ended.
#include "door/call_limits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doorkit/door_state.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace {

struct LimitsTest : records_test::FreshKitRecords, ::testing::Test {
  platform::FakePlatform fake;
  // What the door said on standard error: its one line, or nothing.
  std::string Said() const {
    // EXPECT_LE and not ASSERT_LE, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a string.
    EXPECT_LE(fake.files.notes.size(), 1u);
    return fake.files.notes.empty() ? "" : fake.files.notes.front();
  }
};

TEST_F(LimitsTest, ReadsBothVariables) {
  struct Case {
    const char* name;
    // nullopt leaves the variable out of the environment, while an empty string sets it to
    // nothing; the table has a case for each.
    std::optional<std::string> idle;
    std::optional<std::string> timeLeft;
    uint64_t idleLimitMs;
    uint64_t timeUpAtMs;  // the door starts at 7000 ms
    std::string said;
  };
  const std::string keeping = " is not a whole number of seconds, 0 or more; keeping 300";
  // The expected end is the start plus the time left: 7000 + 600 * 1000 = 607000, and " 90" gives
  // 97000. Bad idle limits expect a note, but bad times left expect an empty one, since they
  // quietly mean no limit.
  const Case kCases[] = {
      {"neither set", std::nullopt, std::nullopt, 300000, 0, ""},
      {"both set", "45", "600", 45000, 607000, ""},
      {"no idle limit", "0", std::nullopt, 0, 0, ""},
      {"leading blanks", " 60", " 90", 60000, 97000, ""},
      {"empty values count as unset", "", "", 300000, 0, ""},
      {"idle limit not a number", "5m", std::nullopt, 300000, 0,
       "PELNIX_IDLE_SECONDS=5m" + keeping},
      {"negative idle limit", "-1", std::nullopt, 300000, 0, "PELNIX_IDLE_SECONDS=-1" + keeping},
      {"no time left", std::nullopt, "0", 300000, 0, ""},
      {"negative time left", std::nullopt, "-30", 300000, 0, ""},
      {"time left not a number", std::nullopt, "lots", 300000, 0, ""},
      {"time left too large to convert", std::nullopt, "99999999999", 300000, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The record, the variables and the notes are renewed for each case, so none can pass or fail
    // on what the one before it left.
    DoorState = DoorStateRecord{};
    fake.environment.values.clear();
    if (c.idle) fake.environment.values["PELNIX_IDLE_SECONDS"] = *c.idle;
    if (c.timeLeft) fake.environment.values["PELNIX_TIME_LEFT_SECONDS"] = *c.timeLeft;
    // A start other than 0 shows that the time left is added to the clock; counted from 0, "600"
    // would give 600000.
    fake.clock.monotonicMs = 7000;
    fake.files.notes.clear();
    ReadCallLimits();
    EXPECT_EQ(DoorState.IdleLimitMs, c.idleLimitMs);
    EXPECT_EQ(DoorState.TimeUpAtMs, c.timeUpAtMs);
    EXPECT_EQ(Said(), c.said);
  }
}

TEST_F(LimitsTest, SaysWhyTheFieldEnded) {
  struct Case {
    EditEndCause cause;
    std::string said;
  };
  const Case kCases[] = {
      {EditEndCause::kKey, ""},
      {EditEndCause::kIdle,
       "the caller was idle for 120 seconds: the entry field ended, nothing "
       "saved"},
      {EditEndCause::kTimeUp,
       "the caller's time on the board ran out: the entry field ended, nothing saved"},
  };
  for (const Case& c : kCases) {
    // A scoped enumeration has no stream output of its own, so the trace shows its number.
    SCOPED_TRACE(static_cast<int>(c.cause));
    // Set for all three causes, so the empty text for kKey shows that the cause, not the limit,
    // brings the note. The idle note turns the 120000 ms back into 120 seconds.
    DoorState.IdleLimitMs = 120000;
    DoorState.EditEndedBy = c.cause;
    fake.files.notes.clear();
    ReportFieldTimeOut();
    EXPECT_EQ(Said(), c.said);
  }
}

}  // namespace
