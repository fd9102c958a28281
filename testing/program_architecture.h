// Whether a program on this machine is built for the processor this test
// program is built for. A test built for another one runs under an emulator
// (qemu-user) beside the build machine's own programs, and a build-machine
// program that loads a library into the program it starts (faketime) cannot
// load it into the test's.
#pragma once

#include <string>

namespace e2e {

// True when the program at the path is an ELF file for the same machine and
// word size as this process's own program; false for anything else,
// including a file that cannot be read.
bool SameArchitectureAsThisProgram(const std::string& path);

// Whether this test, and so the programs it built, run under an emulator on
// a machine of another processor: the machine's own shell is not of this
// program's architecture. A limit set on such a program also binds the
// emulator around it.
bool RunsUnderEmulation();

}  // namespace e2e
