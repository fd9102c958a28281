// The order in which the door's held output goes out, and its one owner:
// the local screen's held bytes (console_output.h) go out before the
// caller's (fossil_line.h) at every point where the caller's go on the
// wire (a full transmit buffer, a Receive that waits, Deinitialise), and
// both go out in that order before every wait for input and at the end of
// the run. Once the local screen has failed, the line drops what it holds,
// so the caller never gets more than the local screen got.
#pragma once

#include "platform/seam/platform.h"

namespace platform {

class HeldConsoleFiles;

class OutputOrder {
 public:
  // The door's local screen, whose held bytes go first (none until the
  // door holds them: nothing goes before the line then).
  void SetLocalScreen(HeldConsoleFiles* screen) { screen_ = screen; }
  HeldConsoleFiles* LocalScreen() const { return screen_; }
  // The caller's line that FlushBoth flushes second.
  void SetLine(Line* line) { line_ = line; }

  // Writes the local screen's held bytes. Async-signal-safe.
  void FlushLocalScreen();
  // Asked by the line right before its held bytes go on the wire: puts the
  // local screen's out first, and answers whether the line's may follow
  // (false once the local screen has failed).
  bool LineMayFollow();
  // The local screen's held bytes, then the line's.
  void FlushBoth();

 private:
  HeldConsoleFiles* screen_ = nullptr;
  Line* line_ = nullptr;
};

// The run's one.
OutputOrder& TheOutputOrder();

}  // namespace platform
