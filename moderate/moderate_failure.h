// The moderating tool's exit codes, one for each way a run can fail, and
// the failure that ends a run: its code and the one line it says on
// standard error. Every failure leaves the entries file as it was.
#pragma once

#include "platform/tools/tool_failure.h"

namespace moderate {

enum class ExitCode : int {
  kDone = 0,
  kBadCommandLine = 1,
  kNotFound = 2,     // the entries file or pelnix.set does not exist
  kOutOfRange = 3,   // an entry number the file does not have
  kNoMatch = 4,      // no entry holds the --match text
  kCannotLock = 5,   // the lock the doors take could not be had
  kCannotKeep = 6,   // the file's owner, group, mode or single name could not be kept
  kDiskFull = 7,     // no room for the rewritten file
  kFileFailure = 8,  // any other failure to read or write, or no memory left
  kInterrupted = 9,  // a signal ended the run before anything was changed
};

// What begins each line the tool says on standard error.
inline constexpr char kToolPrefix[] = "pelnix-moderate: ";

using Failure = platform::ToolFailure<ExitCode>;
using platform::Fail;

}  // namespace moderate
