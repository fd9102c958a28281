// The wait of posix_wait.h and the run's one.
#include "platform/devices/posix_wait.h"

#include <poll.h>

#include <climits>

#include "platform/devices/fossil_line.h"
#include "platform/posix/posix_clock.h"

namespace platform {

Wait& PosixWait() {
  static InputWait wait(TheOutputOrder(), PosixKeyboard(), FossilLineWatch());
  return wait;
}

int WaitTimeoutMs(uint32_t maxMs, int escapeLimitMs, int carrierPollMs) {
  int timeout = -1;
  if (maxMs != Wait::kNoTimeLimit) timeout = maxMs > INT_MAX ? INT_MAX : static_cast<int>(maxMs);
  for (int limit : {escapeLimitMs, carrierPollMs}) {
    if (limit >= 0 && (timeout < 0 || limit < timeout)) timeout = limit;
  }
  return timeout;
}

void InputWait::WaitForInput(uint32_t maxMs, bool watchLine) {
  keyboard_.NoteWait();
  order_.FlushBoth();
  if ((watchLine && line_.HoldsInput()) || keyboard_.HoldsKey()) return;

  int line = watchLine ? line_.WaitHandle() : -1;
  int timeout = WaitTimeoutMs(maxMs, keyboard_.PendingLimitMs(MonotonicMilliseconds()),
                              line >= 0 ? line_.CarrierPollMs() : -1);

  pollfd watched[2];
  nfds_t count = 0;
  int keyboard = keyboard_.WaitHandle();
  if (keyboard >= 0) watched[count++] = {keyboard, POLLIN, 0};
  // POLLRDHUP wakes the wait when a peer closes its side only.
  if (line >= 0) watched[count++] = {line, POLLIN | POLLRDHUP, 0};
  // An interrupted wait just ends early; the caller polls again.
  poll(watched, count, timeout);
}

}  // namespace platform
