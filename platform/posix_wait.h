// The wait between the kit's polls on POSIX: it is given the console output
// and the line it puts out first, and the keyboard and the line it watches,
// and blocks in poll() on their descriptors. PosixWait() is the run's one,
// over the door's held console output (console_output.h), the local
// keyboard (terminal_keyboard.h) and the FOSSIL stand-in (fossil_line.h).
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/terminal_keyboard.h"

namespace platform {

// The caller's line as a wait sees it.
struct WaitedLine {
  Line& line;  // flushed before every wait
  // Its descriptor, readable when bytes arrive or it hangs up; -1 when
  // there is none, and once the line has hung up.
  int (*waitHandle)();
  // Whether it holds received bytes it has already read, which a wait must
  // not sleep on.
  bool (*holdsInput)();
  // How often a wait must end so that the line can look at a carrier its
  // descriptor does not report (a modem's DCD), in ms; -1 where the
  // descriptor reports a hang-up itself.
  int (*carrierPollMs)();
  // Told what the wait saw on the descriptor (poll's revents, 0 when it
  // saw nothing there), so the line knows whether its carrier may have
  // changed without asking the kernel again.
  void (*waited)(short revents);
};

// The poll timeout of a wait (-1: none): maxMs, unless a pending Escape's
// limit or the line's carrier poll (each -1 when there is none) comes
// sooner.
int WaitTimeoutMs(uint32_t maxMs, int escapeLimitMs, int carrierPollMs);

class InputWait final : public Wait {
 public:
  InputWait(void (*flushConsole)(), TerminalKeyboard& keyboard, WaitedLine line)
      : flushConsole_(flushConsole), keyboard_(keyboard), line_(line) {}

  // Calls flushConsole and flushes the line, then returns at once when a
  // key or a received byte is already held; else blocks until either
  // descriptor has input or hangs up, at most maxMs (Wait::kNoTimeLimit:
  // without a limit), never past a pending Escape's time-out and, while it
  // watches a line whose carrier must be polled, at most that line's poll
  // interval.
  void WaitForInput(uint32_t maxMs, bool watchLine) override;

 private:
  void (*flushConsole_)();
  TerminalKeyboard& keyboard_;
  WaitedLine line_;
};

Wait& PosixWait();

}  // namespace platform
