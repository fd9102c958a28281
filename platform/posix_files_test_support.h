// Test support: making a file that even root cannot open for writing. An
// ordinary user gets a file without write permission; root, for whom
// permission bits refuse nothing, gets the immutable flag, which needs a
// file system that has it. When neither works the caller skips its test.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

inline bool SetImmutable(const std::string& path, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

// Makes the existing file read-only; false when that cannot be done here.
inline bool MakeReadOnly(const std::string& path) {
  if (geteuid() != 0) return chmod(path.c_str(), 0444) == 0;
  return SetImmutable(path, true);
}

// Undoes MakeReadOnly so that the file can be removed.
inline void ClearReadOnly(const std::string& path) {
  if (geteuid() == 0) SetImmutable(path, false);
  chmod(path.c_str(), 0644);
}

inline constexpr const char* kNoReadOnlyFile =
    "running as root on a file system without the immutable flag: no file can be made "
    "read-only for this test";

}  // namespace platform
