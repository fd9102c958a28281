// The production binding of the seam (posix_platform.cpp): every program
// calls BindPosixPlatform once at start-up. The implementations it binds
// each have their own header: posix_files.h, terminal_keyboard.h,
// fossil_line.h (over the line backends of line_backend.h), posix_clock.h,
// posix_wait.h, posix_environment.h and posix_end.h; the order in which the
// door's held output goes out has its owner in output_order.h.
#pragma once

namespace platform {

// Holds closed standard streams open on /dev/null, binds the POSIX
// implementations, ties them to each other (the caller's line to the local
// keyboard, TieFossilLineToKeyboard; the output order to the line) and
// installs the run's signal handling. The door then
// starts its keyboard (StartLocalKeyboard, terminal_keyboard.h) and holds
// its console output (HoldConsoleOutput).
void BindPosixPlatform();

// Puts the bound files behind one held console output (console_output.h)
// for the rest of the run, as the local screen that goes before the line,
// and registers its end-of-run flush (the door only).
void HoldConsoleOutput();

}  // namespace platform
