// ReadOnlyFile of read_only_file.h.
#include "moderate/read_only_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace moderate {

ReadOnlyFile::~ReadOnlyFile() {
  if (fd >= 0) close(fd);
}

Failure ReadOnlyFile::Open(const std::string& path) {
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) return {};
  // Only a missing name counts as not found; a file that exists but may not be opened, say for
  // want of permission, is a file failure.
  ExitCode code = errno == ENOENT ? ExitCode::kNotFound : ExitCode::kFileFailure;
  return Fail(code, path + ": " + std::strerror(errno));
}

}  // namespace moderate
