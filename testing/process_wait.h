// Where a child process sleeps, from /proc/PID/syscall, so that an
// end-to-end test acts while a program waits in a known place instead of
// after a sleep of its own: in a poll with a time limit (the door's pauses,
// its wait for the rest of an ESC sequence) or in one without (its wait for
// a key). Reading the file needs the right to trace the process, which a
// test has over the children it started.
#pragma once

#include <sys/types.h>

namespace e2e {

enum class PollKind {
  kNone,     // running, or asleep in another system call
  kTimed,    // asleep in poll or ppoll with a time limit
  kUntimed,  // asleep in poll or ppoll without one
};

PollKind CurrentPoll(pid_t pid);

// Waits until the process sleeps in that kind of poll; false when it has
// not done so within the time.
bool WaitForPoll(pid_t pid, PollKind kind, int timeoutMs = 30000);

}  // namespace e2e
