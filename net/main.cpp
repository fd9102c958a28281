// The net program's entry point: answers --version and --help, binds the
// POSIX platform as the other programs do, runs the command and writes
// what it says: what was done on standard output, each fault as one line
// on standard error.
#include <cstdio>
#include <ctime>
#include <string_view>
#include <vector>

#include "net/net_command.h"
#include "platform/posix/error_line.h"
#include "platform/posix_platform.h"
#include "platform/tools/program_info.h"

namespace {

constexpr platform::ProgramInfo kNetInfo = {
    "pelnix-net",
    "joins the wall to an echomail area through the board's tosser",
    "usage: pelnix-net check CONFIG\n"
    "       pelnix-net export [--from-start] CONFIG\n"
    "       pelnix-net import CONFIG\n"
    "  check         says what is wrong with the configuration, one line per fault\n"
    "  export        posts the entries saved since the last export in one packet\n"
    "                in the tosser's inbound; the first export starts at the\n"
    "                wall's end, or with --from-start at its first entry\n"
    "  import        appends the messages the tosser routed to the wall's point\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (platform::StartProgram(argc, argv, kNetInfo)) return 0;
  platform::BindPosixPlatform();
  std::vector<std::string_view> args(argv + 1, argv + argc);
  NetOutput output;
  NetExit exit = RunNet(args, std::time(nullptr), output);
  for (const std::string& line : output.out) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  for (const std::string& line : output.err) platform::WriteErrorLine(line);
  return static_cast<int>(exit);
}
