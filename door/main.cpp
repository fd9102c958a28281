// The door's entry point: binds the platform, opens the console on standard
// output, runs the start-up and then the main flow.
#include "common/text_file.h"
#include "door/door_main.h"
#include "doorkit/door_startup.h"
#include "platform/held_console.h"
#include "platform/platform.h"
#include "platform/posix_platform.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::BindPosixPlatform();
  platform::StartLocalKeyboard();
  platform::HoldConsoleOutput();
  OpenConsole(platform::kStandardOutput);
  DoorStartup();
  DoorMain();
}
