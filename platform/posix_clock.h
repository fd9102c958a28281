// The clock of the run: the local wall clock for the time of day, a
// monotonic clock for measuring waits, and the wait that releases the CPU
// between the kit's polls by blocking on the keyboard and the caller's line.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal_keyboard.h"

namespace platform {

// Milliseconds on CLOCK_MONOTONIC.
uint64_t MonotonicMilliseconds();

// What a wait watches on the caller's side: the line's descriptor (-1 for
// none, and once the line has hung up) and whether the line already holds
// received bytes it has read.
struct LineInput {
  int (*waitHandle)();
  bool (*holdsInput)();
};

class ConsoleClock : public Clock {
 public:
  ConsoleClock(TerminalKeyboard& keyboard, LineInput line) : keyboard_(keyboard), line_(line) {}

  TimeOfDay Now() override;
  uint64_t MonotonicMs() override { return MonotonicMilliseconds(); }
  // Flushes the held console output and the bound line, then returns at
  // once when a key or a received byte is already held; else blocks until
  // either descriptor has input or hangs up, at most maxMs and never past a
  // pending Escape's time-out.
  void WaitForInput(uint32_t maxMs, bool watchLine) override;

 private:
  TerminalKeyboard& keyboard_;
  LineInput line_;
};

}  // namespace platform
