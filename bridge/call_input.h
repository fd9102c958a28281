// What the bridge takes from the system before it decides anything: the drop
// file's bytes (read, never written) and what kind of descriptor the caller's
// handle is.
#pragma once

#include <string>

#include "bridge/bridge_failure.h"
#include "bridge/call_plan.h"

namespace bridge {

// A drop file is a few hundred bytes; a larger file is refused rather than
// cut (a number across the cut would be misread), and reading stops just past
// this, so a wrong path (a huge file) cannot hold the call up.
inline constexpr std::size_t kDropFileReadLimit = 65536;

struct DropBytes {
  std::string bytes;
  Failure failure;  // ExitCode::kDropUnreadable when set
};

// The bytes of the regular file at the path, which holds at most the limit.
DropBytes ReadDropFile(const std::string& path);

// The directory part of the path as a prefix ("" or ending in '/') and the
// file's own name.
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// What descriptor N of this process is: not open, a terminal, or something
// else (a socket, a pipe, a file).
HandleKind ProbeHandle(int descriptor);

}  // namespace bridge
