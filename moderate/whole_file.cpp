// ReadToEnd, ReadOnlyFile and CodeMeaning of whole_file.h.
#include "moderate/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace moderate {

uint16_t ReadToEnd(platform::Files& files, platform::FileHandle h, std::string& bytes) {
  bytes.clear();
  uint8_t piece[65536];
  for (;;) {
    platform::IoResult got = files.Read(h, piece, sizeof piece);
    // On a failure `bytes` keeps the pieces read so far, so a caller must look at the code before
    // using them.
    if (got.code != 0) return got.code;
    // A short read is not taken for the end; only a read of no bytes is.
    if (got.count == 0) return 0;
    bytes.append(reinterpret_cast<const char*>(piece), got.count);
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd >= 0) close(fd);
}

Failure ReadOnlyFile::Open(const std::string& path) {
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) return {};
  // Other causes than a missing file stay failures, so a caller can treat absence on its own.
  ExitCode code = errno == ENOENT ? ExitCode::kNotFound : ExitCode::kFileFailure;
  return Fail(code, path + ": " + std::strerror(errno));
}

std::string CodeMeaning(uint16_t code) {
  switch (code) {
    case 2:
      return "file not found";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 36:
      return "the file system gives no locks";
    case 101:
      return "the disk is full";
    case 150:
      return "read-only file system";
    case 162:
      return "input/output error";
    // A code without words here still gives a usable message: 6 becomes "error 6".
    default:
      return "error " + std::to_string(code);
  }
}

}  // namespace moderate
