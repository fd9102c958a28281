// The reading of /proc/PID/syscall for process_wait.h. The file holds the
// number of the system call a sleeping process is in and its arguments in
// hexadecimal, or "running" (or -1) when it is in none.
#include "testing/process_wait.h"

#include <poll.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <string>

#include "testing/deadline.h"

namespace e2e {

PollKind CurrentPoll(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fds, count, limit;
  if (!(in >> number >> fds >> count >> limit)) return PollKind::kNone;
  unsigned long long value = std::stoull(limit, nullptr, 16);
#ifdef SYS_poll
  // poll's third argument is its timeout in milliseconds, negative for none.
  if (number == SYS_poll) {
    return static_cast<int>(value) < 0 ? PollKind::kUntimed : PollKind::kTimed;
  }
#endif
  // ppoll's third argument points at its timeout, null for none.
  if (number == SYS_ppoll) return value == 0 ? PollKind::kUntimed : PollKind::kTimed;
  return PollKind::kNone;
}

bool WaitForPoll(pid_t pid, PollKind kind, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (CurrentPoll(pid) != kind) {
    if (MsLeft(deadline) == 0) return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

}  // namespace e2e
