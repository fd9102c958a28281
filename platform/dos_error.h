// The one map from the operating system's errno values to DOS error codes.
// Nothing else in the platform layer turns errno into a code.
#pragma once

#include <cstdint>

namespace platform {

// What was being done when the failure came: a missing name means "file not
// found" for the last name of a path and "path not found" for a directory on
// the way to it, and a full disk is 101 only when writing.
enum class FileStep : uint8_t { kDirectory, kOpen, kRead, kWrite, kOther };

uint16_t DosErrorCode(int err, FileStep step);

}  // namespace platform
