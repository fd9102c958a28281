// For tests of what a program leaves of a terminal's settings: whether two
// settings agree in every field a program may change, the mode flags, the
// control characters and both speeds.
#pragma once

#include <termios.h>

#include <cstring>

namespace platform {

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace platform
