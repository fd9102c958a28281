// Ctrl-C, SIGHUP, SIGTERM and SIGQUIT during a run of the moderating tool.
// Until a rewrite makes its new file, nothing needs undoing: the tool says
// so in one line and exits with kInterrupted at once. While the new file is
// written a signal is only noted, and the rewrite asks for it between
// pieces and once more just before the rename: then it removes the new
// file, and the entries file is as it was. From the rename on a signal
// changes nothing, so the tool finishes and reports what it did.
#pragma once

namespace moderate {

inline constexpr char kInterruptedMessage[] = "interrupted: the file is as it was";

// Installs the tool's handlers for the run (restarting the calls they
// interrupt); the destructor puts back the ones it found.
class InterruptionCatcher {
 public:
  InterruptionCatcher();
  ~InterruptionCatcher();
  InterruptionCatcher(const InterruptionCatcher&) = delete;
  InterruptionCatcher& operator=(const InterruptionCatcher&) = delete;
};

// The new file exists: signals are noted from now on.
void DeferInterruptions();
// Whether a signal came since DeferInterruptions.
bool Interrupted();
// The rename is decided: signals from now on change nothing. True when a
// signal came before, and the rewrite is to be undone instead.
bool CommitUnlessInterrupted();

}  // namespace moderate
