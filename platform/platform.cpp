// The bound platform and the command line, shared by every implementation.
#include "platform/platform.h"

#include <string>

namespace platform {
namespace {
std::string commandLine;
std::string programName;
}  // namespace

// DOS hands a program its parameters as one text; the words are joined with
// a blank so that splitting them again gives the same words.
void SetCommandLine(int argc, char** argv) {
  programName.clear();
  if (argc > 0 && argv[0] != nullptr) {
    std::string_view started = argv[0];
    programName = started.substr(started.find_last_of('/') + 1);
  }
  commandLine.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
}

void SetCommandLineText(std::string_view text) { commandLine.assign(text); }

std::string_view CommandLineText() { return commandLine; }

std::string_view ProgramName() { return programName; }

std::string_view EnvironmentValue(const char* name) {
  return ThePlatform().environment->Value(name);
}

}  // namespace platform
