// The door's entry point: binds the platform, opens the console on standard
// output, runs the start-up and then the main flow.
#include "common/text_file.h"
#include "door/call_limits.h"
#include "door/call_log_start.h"
#include "door/door_main.h"
#include "doorkit/door_startup.h"
#include "platform/devices/terminal_keyboard.h"
#include "platform/posix_platform.h"
#include "platform/seam/platform.h"
#include "platform/tools/program_info.h"

namespace {

constexpr platform::ProgramInfo kDoorInfo = {
    "pelnix-door",
    "lets one caller type one line onto the wall (pelnix.dat)",
    "usage: pelnix-door NODE PORT EXITINFODIR/ DOORDIR/\n"
    "  NODE         the node number, 1 to 255\n"
    "  PORT         the caller's port, from 1; FOSSIL_COM<PORT> or FOSSIL_COM chooses the line\n"
    "  EXITINFODIR  the directory of this call's EXITINFO.BBS, with its closing /\n"
    "  DOORDIR      the directory of pelnix.ctl, pelnix.ans and pelnix.dat, with its closing /\n"
    "  RA           (environment) the board's directory, where CONFIG.RA is\n"
    "  PELNIX_IDLE_SECONDS       (environment) the entry field's idle limit, 0 for none\n"
    "  PELNIX_TIME_LEFT_SECONDS  (environment) the caller's time left on the board\n",
};

}  // namespace

int main(int argc, char** argv) {
  // A true answer ends the program with code 0 here, before the platform is bound and the console
  // opened.
  if (platform::StartProgram(argc, argv, kDoorInfo)) return 0;
  platform::SetCommandLine(argc, argv);
  platform::BindPosixPlatform();
  platform::StartLocalKeyboard();
  platform::HoldConsoleOutput();
  OpenConsole(platform::kStandardOutput);
  ReadCallLimits();
  // Start-up reads its parameters from the command line set above, reaches the line and the
  // keyboard through the bound platform and writes its usage text to the open console, so those
  // steps must come first. A start-up that fails ends the run inside this call, so the two calls
  // below can count on a filled DoorState and an initialised port.
  DoorStartup();
  StartCallLog();
  DoorMain();
}
