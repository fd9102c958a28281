// The bound platform, the command line and the program's name, shared by
// every implementation.
#include "platform/seam/platform.h"

#include <string>

namespace platform {
namespace {
std::string commandLine;
std::string programName;
}  // namespace

// DOS hands a program its parameters as one text; the words are joined with
// a blank so that splitting them again gives the same words.
void SetCommandLine(int argc, char** argv) {
  commandLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
}

std::string_view CommandLineText() { return commandLine; }

void SetProgramName(std::string_view installedName) { programName.assign(installedName); }

std::string_view ProgramName() { return programName; }

std::string_view EnvironmentValue(const char* name) {
  return ThePlatform().environment->Value(name);
}

}  // namespace platform
