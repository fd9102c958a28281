// Production binding of the seam.
#include "platform/posix_platform.h"

namespace platform {

void BindPosixPlatform() {
  Platform& p = ThePlatform();
  p.files = &PosixFiles();
  p.keyboard = &PosixKeyboard();
  p.line = &FossilLine();
  p.clock = &PosixClock();
  p.end = &PosixProcessEnd();
  InstallSignalHandling();
}

}  // namespace platform
