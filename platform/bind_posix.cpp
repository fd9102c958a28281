// Production binding of the seam.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_platform.h"

namespace platform {
namespace {

// A board may start a program with a standard stream closed. The first file
// the program opened would then take that descriptor, and console text or
// the run-time error report would land in it, so each closed one is held
// open on /dev/null: output to it goes nowhere, input from it has ended.
void KeepStandardStreamsOpen() {
  for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor, which is this one.
      open("/dev/null", fd == kStandardInput ? O_RDONLY : O_WRONLY);
    }
  }
}

}  // namespace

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
