// How the bridge refuses a call: one line for the sysop on standard error and
// an exit code of its own for each kind of fault. None of the codes is one
// the door ends with, so a board's log tells a refused call from a door that
// ran; after a failure the door is never started.
#pragma once

#include "platform/tools/tool_failure.h"

namespace bridge {

enum class ExitCode : int {
  kDone = 0,
  kUsage = 64,           // a bad bridge command line, or a path the door could not take
  kDropUnreadable = 65,  // the drop file is missing, cannot be read or is too large
  kTooFewLines = 66,     // the drop file ends before a line the bridge needs
  kBadValue = 67,        // a node, speed, port or handle that is no number or out of range
  kUnknownType = 68,     // a drop file or line type the bridge does not know
  kBadHandle = 69,       // the caller's handle is not an open descriptor of its kind
  kHostFiles = 70,       // the host files' directory or files cannot be made or used
  kNoDoor = 71,          // the door cannot be found or started
};

using Failure = platform::ToolFailure<ExitCode>;
using platform::Fail;

}  // namespace bridge
