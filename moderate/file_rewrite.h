// Rewrites the entries file while doors may be saving into it. Under the
// lock every door takes for its save (through the same platform call), the
// file is read, its new bytes go into a new file in the same directory
// (a name of its own, created exclusively) with the old file's owner,
// group and mode, that file is synced and renamed over the old one, and
// the directory is synced; then the lock goes. A door that saved before
// has its entry in what was read; a door waiting for the lock finds the
// name leading to the new file and saves there. Any failure before the
// rename leaves the old file as it was and removes the new one, and so does
// a signal (interruption.h). New files that a killed rewrite left beside
// the file are removed once the lock is had. Memory stays the same
// whatever the file's size: the edit reads and writes a piece at a time.
#pragma once

#include <functional>
#include <string>

#include "moderate/moderate_failure.h"
#include "platform/seam/platform.h"

namespace moderate {

// What the rewrite does with the file's bytes under the lock; a failure of
// either leaves the file untouched.
struct FileEdit {
  // Looks at the file (open at its start) before the new file is made.
  std::function<Failure(platform::FileHandle old)> check;
  // Writes the new bytes to `next`; `scan` and `copy` are two descriptors
  // on the old file, both at its start.
  std::function<Failure(platform::FileHandle scan, platform::FileHandle copy,
                        platform::FileHandle next)>
      write;
  // Once the new file took the old one's place and the lock is let go:
  // reads the old file's bytes (open at its start), which nobody changes
  // any more.
  std::function<void(platform::FileHandle old)> done;
};

// `path` is the file itself (no symbolic link): a regular file with one
// name. `replaced` tells whether the new file took the old one's place,
// which it may have done also when a failure comes after it (the directory
// could not be synced).
Failure RewriteFile(platform::Files& files, const std::string& path, const FileEdit& edit,
                    bool& replaced);

}  // namespace moderate
