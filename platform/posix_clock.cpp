// The clock of posix_clock.h and the production one, which waits on the
// local keyboard and the FOSSIL stand-in's line.
#include "platform/posix_clock.h"

#include <poll.h>
#include <time.h>

#include <climits>

#include "platform/console_output.h"
#include "platform/posix_platform.h"

namespace platform {

uint64_t MonotonicMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

Clock& PosixClock() {
  static ConsoleClock clock(PosixKeyboard(), {FossilLineWaitHandle, FossilLineHoldsInput});
  return clock;
}

TimeOfDay ConsoleClock::Now() {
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

void ConsoleClock::WaitForInput(uint32_t maxMs, bool watchLine) {
  FlushConsoleOutput();
  if (Line* line = ThePlatform().line) line->Flush();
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
