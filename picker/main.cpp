// The picker program: binds the POSIX platform, puts the console on standard
// error so that it never mixes with a display file sent to standard output,
// and runs PickerMain, or with --recent the recent wall.
#include "common/params.h"
#include "common/text_file.h"
#include "picker/picker_main.h"
#include "picker/recent_wall.h"
#include "platform/posix_platform.h"
#include "platform/seam/platform.h"
#include "platform/tools/program_info.h"

namespace {

constexpr platform::ProgramInfo kPickerInfo = {
    "pelnix-picker",
    "draws one entry of the wall at random into the board's display file, or its newest into one",
    "usage: pelnix-picker [DIR/]\n"
    "       pelnix-picker --recent TEMPLATE OUTPUT [DIR/]\n"
    "  DIR/      put directly in front of pelnix.set (give it with its closing /);\n"
    "            without it, pelnix.set in the current directory\n"
    "  --recent  OUTPUT replaced by TEMPLATE with @N@ as the Nth newest entry\n"
    "            (1 to 99), @N:W@ as that entry padded or cut to W characters,\n"
    "            @@ as one @\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (platform::StartProgram(argc, argv, kPickerInfo)) return 0;
  platform::SetCommandLine(argc, argv);
  platform::BindPosixPlatform();
  OpenConsole(platform::kStandardError);
  if (ParamText(1) == ShortText("--recent")) RecentWallMain();
  PickerMain();
}
