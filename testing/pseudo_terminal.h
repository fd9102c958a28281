// A pseudo-terminal whose master side plays the sysop's terminal, for the
// tests of the terminal keyboard, the wait and the end of the run, with the
// comparison of terminal settings (terminal_settings.h) and a wait for input.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

#include "testing/terminal_settings.h"

namespace platform {

struct PseudoTerminal {
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~PseudoTerminal() {
    if (slave >= 0) close(slave);
    HangUp();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The sysop types these bytes.
  bool Type(std::string_view bytes) const {
    return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // The terminal goes away.
  void HangUp() {
    if (master >= 0) close(master);
    master = -1;
  }
  termios Settings() const {
    termios t = {};
    tcgetattr(slave, &t);
    return t;
  }

  int master = -1;
  int slave = -1;
};

// Waits until the descriptor has input, at most a generous 10 seconds.
inline bool WaitReadable(int fd) {
  pollfd p = {fd, POLLIN, 0};
  return poll(&p, 1, 10000) > 0;
}

}  // namespace platform
