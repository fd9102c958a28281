// Lines on standard error that explain why a run ended (a file that failed,
// a line that did not open) or what went wrong on the way. Each starts with
// the program's installed name and starts on a line of its own: when the
// last byte the program wrote to standard error, or to standard output while
// both are the same terminal, pipe or file, was not a line end, one comes
// first. The picker's console text and the door's screen give such
// unfinished lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/seam/platform.h"

namespace platform {

// Notes the bytes that reached standard output or standard error (other
// handles are ignored). Async-signal-safe.
void NoteStandardStreamOutput(FileHandle h, const uint8_t* bytes, std::size_t count);

// The line end for a line written to h: CR LF on a terminal whose output
// processing is off at this moment (the door's raw local screen, where a
// lone LF would not return the carriage), LF anywhere else (a pipe, a log
// file, a terminal that turns LF into CR LF itself). Async-signal-safe.
std::string_view ErrorLineEnd(FileHandle h);

// Writes "NAME: " (ProgramName, left out while there is none), the text and
// the line end of ErrorLineEnd to standard error in one write, after the
// door's held screen output, on a line of its own. Async-signal-safe.
void WriteErrorLine(std::string_view text);

}  // namespace platform
