// The FOSSIL stand-in: FossilLine() is the caller's line behind the six
// driver requests. Initialise picks the line for its port from
// FOSSIL_COM<port+1>, or else FOSSIL_COM, or else /dev/ttyS<port>, reading
// the variables from the bound environment, and says on standard error, in
// one line, why a line did not open (and Deinitialise why a `none` line
// could not carry a remote call). Send holds bytes in a transmit buffer
// that goes on the wire when it is full, on Flush (every wait for input
// flushes), before Receive waits, on Deinitialise and at the end of the
// run, each time after the local screen's held bytes (output_order.h). One
// port is open at a time; requests on any other port are harmless and
// answer "nothing".
//
// What the caller sends: CR LF and CR NUL are one Enter and a lone LF is
// Enter (enter_key.h), on every line, and on the local keyboard of a
// `none` line, where the caller types on standard input. Type-ahead belongs
// to the board: the line takes from its descriptor only what the kit took,
// the telnet commands and the Enter key's partner on the way, and on a
// terminal, which cannot look without taking, one byte of look-ahead; on a
// terminal, right behind a CR, Peek answers 0 for a byte that waits unread.
// The carrier stays present while received bytes wait unread.
#pragma once

#include <cstddef>

#include "platform/devices/watched_line.h"
#include "platform/line/line_backend.h"
#include "platform/line/line_keyboard.h"
#include "platform/seam/platform.h"

namespace platform {

Line& FossilLine();

// The line as the wait between polls watches it.
WatchedLine& FossilLineWatch();
// The local keyboard the line works with for the rest of the run (the
// binding's, posix_platform.cpp): a `none` line's caller types on it, and
// every wait for room on a busy line watches its type-ahead. The end-of-run
// flush watches nothing. Untied, the line touches no keyboard.
void TieFossilLineToKeyboard(LineKeyboard* keyboard);
// A caller is on the line now: it is open, not a `none` line, and its
// carrier has not been seen to drop.
bool FossilLineHasLiveCaller();

// The end-of-run restore hook that the first successful Initialise
// registers: puts the held bytes on the wire (giving up on a line that
// stays busy for seconds) and the line back as the board left it.
void RestoreFossilLine();

}  // namespace platform
