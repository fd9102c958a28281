// A settings or control file's line read as a number, as both programs read
// the numbers of their files: blanks and tabs around the number are no part
// of it, a line that is still no whole number, or is empty or missing, gives
// 0 and one line on standard error, and the value keeps its low 8 bits.
#pragma once

#include <cstdint>

#include "common/text_file.h"

// Reads the next line, line `lineNumber` of the file (counted from 1, for
// the line on standard error), and checks the read; a failure ends the run
// through CheckIo with the place of this call, filled in by the compiler.
uint8_t ReadNumberLine(TextFile& file, unsigned lineNumber, const char* at = __builtin_FILE(),
                       unsigned atLine = __builtin_LINE());
