// The trial host's exit codes and the failure that keeps it from starting:
// its code and the one line it says on standard error.
#pragma once

#include "platform/tools/tool_failure.h"

namespace trialhost {

enum class ExitCode : int {
  kDone = 0,            // stopped by a signal after the doors ended
  kCannotStart = 1,     // a door directory, work directory, path, program or address it cannot use
  kBadCommandLine = 2,  // an option it does not take; the usage follows the reason
};

using Failure = platform::ToolFailure<ExitCode>;
using platform::Fail;

}  // namespace trialhost
