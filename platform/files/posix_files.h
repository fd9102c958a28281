// The POSIX files behind the Files seam (posix_files.cpp), and the host
// path a DOS name leads to by the same rules, for the tools that work on a
// door's files from outside the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace platform {

Files& PosixFiles();

// The host path a DOS name leads to by the rules of the POSIX files' Open,
// a relative name taken from `directory` (a host path; the working
// directory when empty). When a directory on the way is missing: its code
// and errno, with the whole path that was tried.
struct HostPath {
  std::string path;
  uint16_t code = 0;
  int err = 0;
  bool nameCut = false;  // the name was longer than the 79 characters that count
};
HostPath ToHostPath(std::string_view dosName, std::string_view directory = {});

// What the host path leads to now against the open file: the same file
// (device and inode), another one, or nothing; "" leads nowhere.
NameCheck CheckHostPath(FileHandle h, const std::string& path);

}  // namespace platform
