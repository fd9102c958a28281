// The wait between the kit's polls on POSIX: it is given the owner of the
// output order, which flushes the held output first, and the keyboard and
// the line it watches, and blocks in poll() on their descriptors.
// PosixWait() is the run's one, over the run's output order
// (output_order.h), the local keyboard (terminal_keyboard.h) and the FOSSIL
// stand-in (fossil_line.h).
#pragma once

#include <cstdint>

#include "platform/devices/terminal_keyboard.h"
#include "platform/devices/watched_line.h"
#include "platform/posix/output_order.h"
#include "platform/seam/platform.h"

namespace platform {

// The poll timeout of a wait (-1: none): maxMs, unless a pending Escape's
// limit or the line's carrier poll (each -1 when there is none) comes
// sooner.
int WaitTimeoutMs(uint32_t maxMs, int escapeLimitMs, int carrierPollMs);

class InputWait final : public Wait {
 public:
  InputWait(OutputOrder& order, TerminalKeyboard& keyboard, WatchedLine& line)
      : order_(order), keyboard_(keyboard), line_(line) {}

  // Flushes the local screen's and the line's held bytes, in that order,
  // then returns at once when a
  // key or a received byte is already held; else blocks until either
  // descriptor has input or hangs up, at most maxMs (Wait::kNoTimeLimit:
  // without a limit), never past a pending Escape's time-out and, while it
  // watches a line whose carrier must be polled, at most that line's poll
  // interval.
  void WaitForInput(uint32_t maxMs, bool watchLine) override;

 private:
  OutputOrder& order_;
  TerminalKeyboard& keyboard_;
  WatchedLine& line_;
};

Wait& PosixWait();

}  // namespace platform
