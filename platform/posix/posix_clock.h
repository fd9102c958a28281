// The clock of the run: the local wall clock for the time of day and a
// monotonic clock for measuring waits.
#pragma once

#include <cstdint>

#include "platform/seam/platform.h"

namespace platform {

// Milliseconds on CLOCK_MONOTONIC.
uint64_t MonotonicMilliseconds();

Clock& PosixClock();

}  // namespace platform
