// The program's name, --version and --help; see program_info.h.
#include "platform/tools/program_info.h"

#include <cstdio>

#include "platform/seam/platform.h"
#include "version.h"

namespace platform {

std::string ProgramHelp(const ProgramInfo& info) {
  std::string help;
  help.append(info.installedName).append(": ").append(info.summary).append("\n\n");
  // The usage goes in unchanged, so it must end with a newline, or the --version line would run on
  // from its last line.
  help.append(info.usage);
  help.append("  --version  the program's version\n  --help     this text\n");
  help.append("\nSee the manual page ").append(info.installedName).append("(1).\n");
  return help;
}

bool StartProgram(int argc, char** argv, const ProgramInfo& info) {
  // Set before any return, so a caller that gets false and goes on already has its name for
  // diagnostics.
  SetProgramName(info.installedName);
  // argv[0] counts too: --help with a second argument gives 3 and is left to the caller.
  if (argc != 2) return false;
  const std::string_view question = argv[1];
  std::string answer;
  if (question == "--version") {
    answer.append(info.installedName).append(" " PELNIX_VERSION "\n");
  } else if (question == "--help") {
    answer = ProgramHelp(info);
  } else {
    return false;
  }
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  return std::fflush(stdout) == 0;
}

}  // namespace platform
