// Starting the door and the picker: fork and exec with the descriptors,
// directory and environment a board gives its programs. A child keeps no
// descriptor but its standard streams and, for the door, the line. Each
// child gets its own process group, so a Ctrl-C at the trial host's terminal
// reaches only the host, which then ends its doors itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace trialhost {

inline constexpr int kLineDescriptor = 3;

struct ChildPlan {
  std::string program;
  std::vector<std::string> args;         // after the program name
  std::vector<std::string> environment;  // the whole environment, NAME=value
  std::string directory;                 // the child's working directory
  int input = -1;                        // becomes standard input
  int output = -1;                       // becomes standard output
  bool errorToOutput = false;            // standard error too, else the host's
  int line = -1;                         // becomes descriptor 3 when not -1
};

// The child's pid, or -1 with errno set when no process could be made. A
// program that cannot be run ends its child with exit code 127.
pid_t StartChild(const ChildPlan& plan);

// This process's environment without the variables a board sets for its
// door (RA and the line variables FOSSIL_COM...), plus the given ones.
std::vector<std::string> DoorEnvironment(const std::vector<std::string>& add);

}  // namespace trialhost
