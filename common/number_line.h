// A settings or control file's line read as a number, as both programs read
// the numbers of their files: a line that is no whole number, or is missing,
// gives 0, and the value keeps its low 8 bits.
#pragma once

#include <cstdint>

#include "common/text_file.h"

// Reads the next line and checks the read; a failure ends the run through
// CheckIo with the place of this call, filled in by the compiler.
uint8_t ReadNumberLine(TextFile& file, const char* at = __builtin_FILE(),
                       unsigned atLine = __builtin_LINE());
