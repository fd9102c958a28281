// Self-pipe signal handling for the trial host; see host_signals.h.
#include "trialhost/host_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace trialhost {
namespace {

int wakeWriteEnd = -1;

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds enough wake-ups; the loop reaps every child at each one.
  [[maybe_unused]] ssize_t written = write(wakeWriteEnd, &byte, 1);
  errno = saved;
}

}  // namespace

int InstallHostSignals() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  wakeWriteEnd = ends[1];
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return ends[0];
}

int TakeSignal(int pipeReadEnd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(pipeReadEnd, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return 0;
  }
}

}  // namespace trialhost
