// The clock of posix_clock.h.
#include "platform/posix/posix_clock.h"

#include <time.h>

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  TimeOfDay Now() override {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    tm local;
    localtime_r(&t.tv_sec, &local);
    TimeOfDay now;
    now.hour = static_cast<uint8_t>(local.tm_hour);
    now.minute = static_cast<uint8_t>(local.tm_min);
    // A leap second shows as the 59th, so the count stays within its day.
    now.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    now.hundredths = static_cast<uint8_t>(t.tv_nsec / 10000000);
    return now;
  }

  uint64_t MonotonicMs() override { return MonotonicMilliseconds(); }
};

}  // namespace

uint64_t MonotonicMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

Clock& PosixClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace platform
