// The trial host's event loop: it takes telnet callers from the listening
// socket, greets each with the character-mode offer, gives it a node and
// starts the door on its socket (or through the bridge, or with the host
// relaying between the two; see door_plan.h), and closes the caller when its
// door ends. The picker runs after the calls, apart from the callers: one at
// a time, so two can never write the display file at once, and once for all
// the calls that ended while one ran. A stop signal ends listening, ends the
// running doors with SIGTERM (SIGKILL if one is still there ten seconds
// later) and waits for every child before returning.
#pragma once

#include "trialhost/host_paths.h"

namespace trialhost {

// Runs until a stop signal has been handled; returns the exit code, 0.
int RunHost(int listener, int signalPipe, const HostPaths& paths, const HostOptions& options);

}  // namespace trialhost
