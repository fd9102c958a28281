// The end of the run and the run's signal handling. Every way out puts the
// terminal and the line back first through the restore hooks: End, the
// signals that end a door (SIGINT, SIGHUP, SIGTERM, which end it as the
// break key does) and the fatal signals, which then die by their default
// action so the board and the shell see what happened. What the door holds
// back for standard output and the line goes out in restore hooks, so
// _exit loses nothing.
#include "platform/posix/posix_end.h"

#include <signal.h>
#include <unistd.h>

#include "platform/posix/restore_hooks.h"

namespace platform {
namespace {

constexpr uint8_t kBreakExitCode = 255;
constexpr int kEndingSignals[] = {SIGINT, SIGHUP, SIGTERM};
// The faults, and every other signal whose default action ends the process,
// so that none of them leaves the terminal raw. SIGQUIT dumps core like a
// fault; with the terminal's signal keys off only a kill sends it.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGQUIT,   SIGTRAP,
                                 SIGSYS,  SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};

class PosixEnd : public ProcessEnd {
 public:
  [[noreturn]] void End(uint8_t exitCode) override {
    // A signal that ends the run while the hooks run would exit with its own
    // code and cut the restore short; held back, it dies with the process.
    sigset_t ending;
    sigemptyset(&ending);
    for (int s : kEndingSignals) sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    RunRestoreHooks();
    _exit(exitCode);
  }
};

void OnEndingSignal(int) {
  RunRestoreHooks();
  _exit(kBreakExitCode);
}

void OnFatalSignal(int signal) {
  RunRestoreHooks();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  sigprocmask(SIG_UNBLOCK, &self, nullptr);
  raise(signal);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // Nothing else may interrupt a handler that is restoring the terminal.
  sigfillset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

ProcessEnd& PosixProcessEnd() {
  static PosixEnd end;
  return end;
}

void InstallSignalHandling() {
  for (int s : kEndingSignals) Handle(s, OnEndingSignal);
  for (int s : kFatalSignals) Handle(s, OnFatalSignal);
  // A write to a closed line or pipe, and one past the file size limit, is
  // a failure the write reports (past the limit, as a full disk), never a
  // signal that kills the run halfway through a line.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace platform
