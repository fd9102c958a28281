// The moderating tool's entry point: answers --version and --help, holds
// closed standard streams open and ignores SIGXFSZ as the other programs
// do (the POSIX platform's binding), takes the signals that would end it
// (interruption.h), runs the command over the POSIX files and writes what
// the run says as it goes.
#include <cstdio>
#include <string_view>
#include <vector>

#include "moderate/interruption.h"
#include "moderate/moderate_run.h"
#include "platform/files/posix_files.h"
#include "platform/posix/local_charset.h"
#include "platform/posix_platform.h"
#include "platform/seam/platform.h"
#include "platform/tools/program_info.h"

namespace {

constexpr platform::ProgramInfo kModerateInfo = {
    "pelnix-moderate",
    "lists and removes the wall's entries while doors may be saving",
    "usage: pelnix-moderate list [OPTIONS]\n"
    "       pelnix-moderate remove [OPTIONS] N...\n"
    "       pelnix-moderate remove [OPTIONS] --match TEXT\n"
    "  list          every entry with its number, the one the picker announces\n"
    "  --last N      with list: only the newest N entries, with their numbers\n"
    "  --log         with list: under each entry its newest three calls from the\n"
    "                call log (PELNIX_LOG, or pelnix.log in the door directory)\n"
    "  remove N...   removes those entries, numbered as list showed them\n"
    "  --match TEXT  removes, or with list shows, every entry holding TEXT\n"
    "                (bytes as stored, case counts)\n"
    "  --dry-run     shows what would go and changes nothing\n"
    "  --dir DIR     the door directory, whose pelnix.set names the entries file\n"
    "                (default: the current directory)\n"
    "  --file PATH   the entries file itself\n"
    "  --escaped     bytes 128 to 255 as \\xNN (the default but on a UTF-8 terminal)\n"
    "  --utf8        bytes 128 to 255 as their CP437 characters, in UTF-8\n",
};

// The run's streams as the process's own.
class StandardOutput : public moderate::ModerateOutput {
 public:
  void Out(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }
  void Err(std::string_view text) override {
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (platform::StartProgram(argc, argv, kModerateInfo)) return 0;
  platform::BindPosixPlatform();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  moderate::InterruptionCatcher interruptions;
  StandardOutput output;
  int code = moderate::RunModerate(platform::PosixFiles(), args,
                                   platform::LocalTerminalSpeaksUtf8(platform::kStandardOutput),
                                   platform::EnvironmentValue("PELNIX_LOG"), output);
  std::fflush(stdout);
  return code;
}
