// The wait of posix_wait.h and the run's one.
#include "platform/posix_wait.h"

#include <poll.h>

#include <climits>

#include "platform/console_output.h"
#include "platform/fossil_line.h"
#include "platform/posix_clock.h"

namespace platform {

Wait& PosixWait() {
  static InputWait wait(FlushConsoleOutput, PosixKeyboard(),
                        {FossilLine(), FossilLineWaitHandle, FossilLineHoldsInput});
  return wait;
}

void InputWait::WaitForInput(uint32_t maxMs, bool watchLine) {
  flushConsole_();
  line_.line.Flush();
  if ((watchLine && line_.holdsInput()) || keyboard_.HoldsKey()) return;

  int timeout = maxMs > INT_MAX ? INT_MAX : static_cast<int>(maxMs);
  int escapeLimit = keyboard_.PendingLimitMs(MonotonicMilliseconds());
  if (escapeLimit >= 0 && escapeLimit < timeout) timeout = escapeLimit;

  pollfd watched[2];
  nfds_t count = 0;
  int keyboard = keyboard_.WaitHandle();
  if (keyboard >= 0) watched[count++] = {keyboard, POLLIN, 0};
  int line = watchLine ? line_.waitHandle() : -1;
  if (line >= 0) watched[count++] = {line, POLLIN, 0};
  // An interrupted wait just ends early; the caller polls again.
  poll(watched, count, timeout);
}

}  // namespace platform
