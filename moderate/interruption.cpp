// The tool's signal handling of interruption.h. The handler does only what
// is safe in a signal handler: it notes the signal, or writes a line made
// beforehand and ends the process.
#include "moderate/interruption.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "moderate/moderate_failure.h"

namespace moderate {

namespace {

enum Phase : int { kAtOnce, kNoted, kCommitted };

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t phase = kAtOnce;
volatile std::sig_atomic_t caught = 0;
struct sigaction saved[sizeof kSignals / sizeof kSignals[0]];
char line[128];
std::size_t lineSize = 0;

void OnSignal(int) {
  if (phase == kAtOnce) {
    ssize_t ignored = write(STDERR_FILENO, line, lineSize);
    (void)ignored;
    _exit(static_cast<int>(ExitCode::kInterrupted));
  }
  caught = 1;
}

}  // namespace

InterruptionCatcher::InterruptionCatcher() {
  lineSize = 0;
  for (const char* part : {kToolPrefix, static_cast<const char*>(kInterruptedMessage), "\n"}) {
    std::size_t n = std::strlen(part);
    std::memcpy(line + lineSize, part, n);
    lineSize += n;
  }
  phase = kAtOnce;
  caught = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &action, &saved[i]);
  }
}

InterruptionCatcher::~InterruptionCatcher() {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &saved[i], nullptr);
  }
  phase = kAtOnce;
}

void DeferInterruptions() {
  caught = 0;
  phase = kNoted;
}

bool Interrupted() { return caught != 0; }

bool CommitUnlessInterrupted() {
  // Committed first, then looked: a signal after the look is one after the
  // decision, and one before it is seen.
  phase = kCommitted;
  return caught != 0;
}

}  // namespace moderate
