// The picker program: binds the POSIX platform, puts the console on standard
// error so that it never mixes with a display file sent to standard output,
// and runs PickerMain.
#include "common/text_file.h"
#include "picker/picker_main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::SetCommandLine(argc, argv);
  platform::BindPosixPlatform();
  OpenConsole(platform::kStandardError);
  PickerMain();
}
