// What every program does first, before its own command line is looked at:
// it takes its installed name, which its help, its version and every one of
// its diagnostics start with, and answers the two questions --version and
// --help, each as the only argument. Neither can be a real argument of the
// door (a node number comes first) or of the picker (a directory prefix that
// begins with "--" is no directory a board uses).
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct ProgramInfo {
  std::string_view installedName;  // the name in a shared bin/, e.g. "pelnix-door"
  std::string_view summary;        // one line: what the program does
  std::string_view usage;          // the command line and its parameters, one per line
};

// The help text: the summary, the usage and the two questions.
std::string ProgramHelp(const ProgramInfo& info);

// Names the program by its installed name (ProgramName of platform.h), then
// prints the version or the help text on standard output and returns true
// when the command line is exactly one of the two questions.
bool StartProgram(int argc, char** argv, const ProgramInfo& info);

}  // namespace platform
