// Lines to the local console, and the end of a run behind a message: the
// 0xFE messages with which start-up and the picker stop on a file they could
// not use, or on a driver that did not answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_text.h"

// Writes the line and CR LF to the console and checks the write; a failure
// ends the run through CheckIo with the place of this call.
void WriteConsoleLine(const ShortText& line, const char* at = __builtin_FILE(),
                      unsigned atLine = __builtin_LINE());

// Writes the message as a console line; when failedCode is not 0, has the
// platform say on standard error which file failed with that code and why,
// with the note behind it; then ends the run with exit code 0.
[[noreturn]] void HaltWithMessage(const ShortText& message, uint16_t failedCode = 0,
                                  std::string_view note = {}, const char* at = __builtin_FILE(),
                                  unsigned atLine = __builtin_LINE());
