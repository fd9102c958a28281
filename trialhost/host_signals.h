// The trial host's signals as events of its loop: SIGCHLD (a door or picker
// ended), SIGINT, SIGTERM and SIGHUP (stop) are each written as one byte to
// a pipe the loop polls, so nothing but that write runs in a handler.
// SIGPIPE is ignored: a write to a caller who left is just a failed write.
#pragma once

namespace trialhost {

// Installs the handlers; returns the pipe's reading end, or -1.
int InstallHostSignals();

// The next signal waiting in the pipe, or 0 when none is.
int TakeSignal(int pipeReadEnd);

}  // namespace trialhost
