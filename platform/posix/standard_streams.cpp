// KeepStandardStreamsOpen of standard_streams.h.
#include "platform/posix/standard_streams.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/seam/platform.h"

namespace platform {

void KeepStandardStreamsOpen() {
  for (int fd = kStandardInput; fd <= kStandardError; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor, which is this one.
      open("/dev/null", fd == kStandardInput ? O_RDONLY : O_WRONLY);
    }
  }
}

}  // namespace platform
