// Starting a program as a child and waiting for it: fork and exec with the
// descriptors, directory and environment chosen for it, for the trial host
// that starts the door and the picker per caller, and for the tests and
// benchmarks that start the built programs. The child keeps no descriptor
// but its standard streams and the ones it is handed, starts with every
// signal at its default action and unblocked, and runs in a process group
// of its own (or a session of its own, with a terminal), so a Ctrl-C at the
// starter's terminal reaches only the starter, which can end the child's
// whole group.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ChildPlan {
  // A path (a relative one is taken from this process's directory), or a
  // name without '/' looked up on the child's PATH.
  std::string program;
  std::vector<std::string> args;         // after the program's name
  std::vector<std::string> environment;  // the whole environment, NAME=value
  std::string directory;                 // the child's working directory; "" keeps this one's
  // {the child's number, this process's descriptor}. A standard stream not
  // named stays as this process has it; every other descriptor is closed.
  std::vector<std::pair<int, int>> descriptors;
  // A child descriptor (one of those handed over) that becomes the
  // controlling terminal of a new session the child leads; -1: none.
  int controllingTerminal = -1;
  // Written to the child's standard error when the program cannot be run.
  std::string failureText;
};

// The child's pid, or -1 with errno set when no process could be made. A
// child whose directory or program cannot be used ends with exit code 127.
pid_t StartChild(const ChildPlan& plan);

// This process's environment without the variables named in drop (a name
// that ends in '*' drops every name it begins), then the NAME=value entries
// of add in their order, one value for each name: an entry of add replaces,
// in its place, an inherited one or an earlier one of add with its name.
// Programs differ in which of two values they take (the C library's getenv
// the first, an emulator that rebuilds the environment the last), so a
// child never gets two.
std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& drop,
                                              const std::vector<std::string>& add);

struct ChildEnd {
  bool ended = false;  // false: still running when the wait gave up
  int exitCode = -1;   // -1 when a signal ended it
  int signal = 0;      // the signal that ended it, 0 when it exited
  rusage usage{};      // the child's own use of the machine, once it ended
};

inline constexpr int kWaitWithoutLimit = -1;

// Reaps the child once it has ended, waiting at most timeoutMs for that
// (0: only looks; kWaitWithoutLimit: until it ends). A pid that is no child
// of this process counts as ended, with neither exit code nor signal.
ChildEnd WaitForChild(pid_t pid, int timeoutMs);

// Kills the child and its process group, then reaps it.
ChildEnd KillChild(pid_t pid);

}  // namespace platform
