// The limits of a call on the entry field's wait for keys, from the door's
// environment: PELNIX_IDLE_SECONDS, how long the field waits after the last
// byte from either side (300 unless set; 0 for no limit), and
// PELNIX_TIME_LEFT_SECONDS, the caller's time left on the board when the
// door started (none when unset, 0, negative or not a whole number).
#pragma once

#include <cstdint>

#include "common/call_log.h"

inline constexpr uint64_t kDefaultIdleSeconds = 300;

// Sets DoorState.IdleLimitMs and DoorState.TimeUpAtMs, counting the time
// left from now. An idle limit that is not a whole number of 0 or more keeps
// the default, and one line on standard error says so.
void ReadCallLimits();

// One line on standard error when the entry field ended because the caller
// was idle or out of time (DoorState.EditEndedBy); nothing otherwise.
void ReportFieldTimeOut();

// What the call log says of a call whose field ended empty: idle, out of
// time, or nothing typed.
CallOutcome EmptyFieldOutcome();
