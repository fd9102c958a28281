// DoorMain: the door's whole run after start-up. It reads the control file,
// shows the screen file, takes the caller's entry in the entry field, saves a
// non-empty entry to the entries file, says goodbye and ends the run.
#pragma once

// Never returns: ends the run with exit code 0, or earlier through a pending
// file failure, a lost carrier or the break key. The port stays initialised.
// An entry field that ends for an idle caller or the caller's time
// (call_limits.h) saves nothing, as an empty entry does.
[[noreturn]] void DoorMain();
