// Tests of the run's clock: the time of day is the local wall clock.
#include "platform/posix/posix_clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace platform {
namespace {

TEST(PosixClock, TimeOfDayIsTheLocalWallClock) {
  Clock& clock = PosixClock();
  auto secondOfDay = [] {
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  };
  int before = secondOfDay();
  TimeOfDay t = clock.Now();
  int after = secondOfDay();
  int seen = t.hour * 3600 + t.minute * 60 + t.second;
  if (before <= after) {  // not across midnight
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, after);
  }
  EXPECT_LT(t.hundredths, 100);
}

}  // namespace
}  // namespace platform
