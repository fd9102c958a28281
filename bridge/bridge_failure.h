// How the bridge refuses a call: one line for the sysop on standard error and
// an exit code of its own for each kind of fault. None of the codes is one
// the door ends with, so a board's log tells a refused call from a door that
// ran; after a failure the door is never started.
#pragma once

#include <string>

namespace bridge {

enum ExitCode : int {
  kExitUsage = 64,      // a bad bridge command line, or a path the door could not take
  kExitDropUnreadable,  // 65: the drop file is missing, cannot be read or is too large
  kExitTooFewLines,     // 66: the drop file ends before a line the bridge needs
  kExitBadValue,        // 67: a node, speed, port or handle that is no number or out of range
  kExitUnknownType,     // 68: a drop file or line type the bridge does not know
  kExitBadHandle,       // 69: the caller's handle is not an open descriptor of its kind
  kExitHostFiles,       // 70: the host files' directory or files cannot be made or used
  kExitNoDoor,          // 71: the door cannot be found or started
};

struct Failure {
  int exitCode = 0;  // 0: nothing failed
  std::string message;

  explicit operator bool() const { return exitCode != 0; }
};

}  // namespace bridge
