// A child process that runs a piece of the test itself (fork without exec),
// for the tests of the ways a run ends: the end exits the process, so it is
// watched from outside. Its end is collected with WaitForChild.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <functional>

#include "platform/tools/child_process.h"

namespace platform {

// Starts body in a child process; a body that returns exits with code 0.
inline pid_t ForkChild(const std::function<void()>& body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  return child;
}

// Runs body in a child process to the child's end.
inline ChildEnd RunInChild(const std::function<void()>& body) {
  return WaitForChild(ForkChild(body), kWaitWithoutLimit);
}

}  // namespace platform
