// The one map from the operating system's errno values to DOS error codes.
// Nothing else in the platform layer turns errno into a code.
#pragma once

#include <cstdint>

namespace platform {

// What was being done when the failure came: a missing name means "file not
// found" for the last name of a path and "path not found" for a directory on
// the way to it, a full disk is 101 only when writing, and a lock that
// another holds is the lock violation (33) only when locking, where a file
// system without locks (36) also answers that the call is not supported.
enum class FileStep : uint8_t { kDirectory, kOpen, kRead, kWrite, kLock, kOther };

uint16_t DosErrorCode(int err, FileStep step);

}  // namespace platform
