// The program-wide pending file-failure code and the check that ends the run
// on it. A failed file operation only stores its code; the next CheckIo ends
// the run with that code as exit code and one report line on standard output.
#pragma once

#include <cstdint>

extern uint16_t PendingIoError;

// The pending code, which is reset to 0.
uint16_t TakeIoError();

// Returns when no failure is pending; otherwise writes out and closes the
// console, reports "Runtime error NNN at FILE:LINE" (the place of this call,
// filled in by the compiler) on standard output and ends the run with the
// code.
void CheckIo(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// Ends the run with an exit code: writes out and closes the console only.
[[noreturn]] void HaltProgram(uint8_t exitCode);
