// The program-wide pending file-failure code and the check that ends the run
// on it. A failed file operation only stores its code; the next CheckIo ends
// the run with that code as exit code and one report line on standard output.
#pragma once

#include <cstdint>

extern uint16_t PendingIoError;

// Leaves the code of a failed operation pending; 0, a success, changes nothing.
inline void SetIoError(uint16_t code) {
  if (code != 0) PendingIoError = code;
}

// The pending code, which is reset to 0.
uint16_t TakeIoError();

// Writes out and closes the console, reports "Runtime error NNN at
// FILE:LINE" on standard output, has the platform say on standard error
// which file failed and why, and ends the run with the pending code.
[[noreturn]] void EndOnIoError(const char* file, unsigned line);

// Returns when no failure is pending; otherwise ends the run through
// EndOnIoError with the place of this call, filled in by the compiler.
inline void CheckIo(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
  if (PendingIoError != 0) EndOnIoError(file, line);
}

// Ends the run with an exit code: writes out and closes the console only.
[[noreturn]] void HaltProgram(uint8_t exitCode);
