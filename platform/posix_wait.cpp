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
                        {FossilLine(), FossilLineWaitHandle, FossilLineHoldsInput,
                         FossilLineCarrierPollMs, FossilLineWaited});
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
  flushConsole_();
  line_.line.Flush();
  if ((watchLine && line_.holdsInput()) || keyboard_.HoldsKey()) return;

  int line = watchLine ? line_.waitHandle() : -1;
  int timeout = WaitTimeoutMs(maxMs, keyboard_.PendingLimitMs(MonotonicMilliseconds()),
                              line >= 0 ? line_.carrierPollMs() : -1);

  pollfd watched[2];
  nfds_t count = 0;
  int keyboard = keyboard_.WaitHandle();
  if (keyboard >= 0) watched[count++] = {keyboard, POLLIN, 0};
  // POLLRDHUP tells a peer that closed from one that sent bytes, so the
  // line need not ask again which it was.
  pollfd* lineWatch = nullptr;
  if (line >= 0) {
    lineWatch = &watched[count];
    watched[count++] = {line, POLLIN | POLLRDHUP, 0};
  }
  // An interrupted wait just ends early and tells the line nothing; the
  // caller polls again.
  if (poll(watched, count, timeout) >= 0 && lineWatch != nullptr) line_.waited(lineWatch->revents);
}

}  // namespace platform
