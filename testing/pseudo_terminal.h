// Helpers for the tests of the local console, the clock and the end of the
// run: a pseudo-terminal whose master side plays the sysop's terminal, the
// comparison of terminal settings, a child process for the ways a run ends,
// and an end of the run that throws so a test sees the exit code in-process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/platform.h"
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

// Starts body in a child process; a body that returns exits with code 0.
inline pid_t StartChild(const std::function<void()>& body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  return child;
}

inline int WaitForChild(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// A child's exit code, or -1 when it did not exit.
inline int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

struct RunEndedWith {
  uint8_t exitCode;
};

// Binds an end of the run that throws RunEndedWith, for as long as it lives.
class ThrowingEnd : public ProcessEnd {
 public:
  ThrowingEnd() : saved_(ThePlatform().end) { ThePlatform().end = this; }
  ~ThrowingEnd() override { ThePlatform().end = saved_; }
  ThrowingEnd(const ThrowingEnd&) = delete;
  ThrowingEnd& operator=(const ThrowingEnd&) = delete;
  [[noreturn]] void End(uint8_t exitCode) override { throw RunEndedWith{exitCode}; }

 private:
  ProcessEnd* saved_;
};

}  // namespace platform
