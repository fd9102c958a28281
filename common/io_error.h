// The program-wide pending file-failure code and the check that ends the run
// on it. A failed file operation only stores its code; the next CheckIo ends
// the run with that code as exit code and one report line on standard output.
#pragma once

#include <cstdint>
#include <source_location>

extern uint16_t PendingIoError;

// The pending code, which is reset to 0.
uint16_t TakeIoError();

// Returns when no failure is pending; otherwise writes out and closes the
// console, reports "Runtime error NNN at FILE:LINE" (the place of this call)
// on standard output and ends the run with the code.
void CheckIo(std::source_location where = std::source_location::current());

// Ends the run with an exit code: writes out and closes the console only.
[[noreturn]] void HaltProgram(uint8_t exitCode);
