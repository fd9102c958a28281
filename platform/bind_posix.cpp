// Production binding of the seam.
#include "platform/posix_platform.h"
#include "platform/standard_streams.h"
#include "platform/terminal_keyboard.h"

namespace platform {

// Points ThePlatform's five members at their production implementations, after
// KeepStandardStreamsOpen and before InstallSignalHandling, so signal handling starts with the
// members set.
void BindPosixPlatform() {
  KeepStandardStreamsOpen();
  Platform& p = ThePlatform();
  p.files = &PosixFiles();
  p.keyboard = &PosixKeyboard();
  p.line = &FossilLine();
  p.clock = &PosixClock();
  p.end = &PosixProcessEnd();
  InstallSignalHandling();
}

}  // namespace platform
