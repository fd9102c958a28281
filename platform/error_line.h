// Lines on standard error that explain why a run ended (a file that failed,
// a line that did not open). Each starts on a line of its own: when the last
// byte the program wrote to standard error, or to standard output while both
// are the same terminal, pipe or file, was not a line end, one comes first.
// The picker's console text and the door's screen give such unfinished lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Notes the bytes that reached standard output or standard error (other
// handles are ignored). Async-signal-safe.
void NoteStandardStreamOutput(FileHandle h, const uint8_t* bytes, std::size_t count);

// Writes the text and CR LF to standard error, after the door's held screen
// output, on a line of its own. CR LF, since the local terminal may be in
// raw mode, where a lone LF does not return the carriage.
void WriteErrorLine(std::string_view text);

}  // namespace platform
