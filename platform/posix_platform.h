// The POSIX implementations behind the seam, one per interface, each in its
// own file: posix_files.cpp, the keyboard and clock in terminal_keyboard.cpp and
// posix_clock.cpp, the end of the run in posix_end.cpp, and the FOSSIL
// stand-in in fossil_line.cpp over the line backends (line_*.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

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
ProcessEnd& PosixProcessEnd();

// Installs the signal handling of the run: SIGINT, SIGHUP and SIGTERM end it
// with exit code 255, fatal signals restore the terminal and the line first,
// and SIGPIPE and SIGXFSZ are ignored so that a write to a closed line or
// past the file size limit is just a failure.
void InstallSignalHandling();

}  // namespace platform
