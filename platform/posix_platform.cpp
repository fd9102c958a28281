// The production binding of posix_platform.h.
#include "platform/posix_platform.h"

#include "platform/fossil_line.h"
#include "platform/posix_clock.h"
#include "platform/posix_end.h"
#include "platform/posix_environment.h"
#include "platform/posix_files.h"
#include "platform/posix_wait.h"
#include "platform/standard_streams.h"
#include "platform/terminal_keyboard.h"

namespace platform {

void BindPosixPlatform() {
  KeepStandardStreamsOpen();
  Platform& p = ThePlatform();
  p.files = &PosixFiles();
  p.keyboard = &PosixKeyboard();
  p.line = &FossilLine();
  p.clock = &PosixClock();
  p.wait = &PosixWait();
  p.environment = &PosixEnvironment();
  p.end = &PosixProcessEnd();
  InstallSignalHandling();
}

}  // namespace platform
