// Rewrites the entries file while doors may be saving into it. Under the
// lock every door takes for its save (through the same platform call), the
// file is read, its new bytes go into a new file in the same directory
// (a name of its own, created exclusively) with the old file's owner,
// group and mode, that file is synced and renamed over the old one, and
// the directory is synced; then the lock goes. A door that saved before
// has its entry in what was read; a door waiting for the lock finds the
// name leading to the new file and saves there. Any failure before the
// rename leaves the old file as it was and removes the new one; signals
// that would end the tool wait until the rewrite is over.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "moderate/moderate_failure.h"
#include "platform/platform.h"

// Gives the new bytes for the file's bytes as read under the lock, or a
// failure that leaves the file untouched.
using FileEdit = std::function<Failure(std::string_view bytes, std::string& rewritten)>;

// `path` is the file itself (no symbolic link): a regular file with one
// name. `replaced` tells whether the new file took the old one's place,
// which it may have done also when a failure comes after it (the directory
// could not be synced).
Failure RewriteFile(platform::Files& files, const std::string& path, const FileEdit& edit,
                    bool& replaced);
