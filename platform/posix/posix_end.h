// The end of the run on POSIX (posix_end.cpp): exiting after the restore
// hooks, and the signal handling that ends the run the same way.
#pragma once

#include "platform/seam/platform.h"

namespace platform {

ProcessEnd& PosixProcessEnd();

// Installs the signal handling of the run: SIGINT, SIGHUP and SIGTERM end it
// with exit code 255, fatal signals restore the terminal and the line first,
// and SIGPIPE and SIGXFSZ are ignored so that a write to a closed line or
// past the file size limit is just a failure.
void InstallSignalHandling();

}  // namespace platform
