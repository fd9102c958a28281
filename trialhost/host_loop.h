// The trial host's event loop: it takes telnet callers from the listening
// socket, greets each with the character-mode offer, gives it a node and
// starts the door on its socket (or through the bridge, or with the host
// relaying between the two; see door_plan.h), runs the picker after each
// door (one picker at a time, so two can never write the display file at
// once), then closes the caller. A stop signal ends listening, ends the running doors with
// SIGTERM (SIGKILL if one is still there ten seconds later) and waits for
// every child before returning.
#pragma once

#include "trialhost/host_paths.h"

namespace trialhost {

// Runs until a stop signal has been handled; returns the exit code, 0.
int RunHost(int listener, int signalPipe, const HostPaths& paths, const HostOptions& options);

}  // namespace trialhost
