// The directory of one call's host files: pelnix-bridge-<node>.<pid>/ in the
// drop file's directory, named for the bridge's process, which becomes the
// door, and private to the user (0700). It holds a lock file whose
// open-file-description lock the bridge takes and leaves open for the door
// across the exec, so the lock is held for as long as the call's door (and
// anything it started) runs. Two calls on one node at once each write and
// read their own files, and a stuck call never blocks a new one.
//
// Each call first removes the call directories of calls that have ended:
// its user's, whose lock no process holds and whose process is gone (a
// directory that a living bridge is still making has no lock yet). Everything
// is reached through open descriptors and no link is followed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "bridge/bridge_failure.h"
#include "platform/tools/drop_kinds.h"

namespace bridge {

// The lock file's name inside a call directory.
inline constexpr char kCallLockName[] = "call.lock";

// The call directory's name (drop_kinds.h), which the trial host also knows.
using platform::CallDirName;

struct CallDirectory {
  int dirFd = -1;   // the directory, for the files written into it
  int lockFd = -1;  // the locked lock file, left open for the door (no close-on-exec)
  std::string path;
  Failure failure;  // ExitCode::kHostFiles when set; then neither descriptor is open
};

// Removes the ended calls' directories in dropDir ("" or a prefix ending in
// '/'), then makes this call's (path: dropDir + its name + '/') and locks it.
CallDirectory OpenCallDirectory(const std::string& dropDir, uint8_t node, pid_t self);

}  // namespace bridge
