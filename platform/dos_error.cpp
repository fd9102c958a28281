// DosErrorCode of dos_error.h. The device codes are 150 plus the DOS device
// error number: 150 write-protected, 152 drive not ready, 156 seek error,
// 160 write fault, 162 general failure.
#include "platform/dos_error.h"

#include <cerrno>

namespace platform {

uint16_t DosErrorCode(int err, FileStep step) {
  if (step == FileStep::kLock) {
    if (err == EAGAIN || err == EWOULDBLOCK || err == EACCES) return 33;
    if (err == EOPNOTSUPP || err == EINVAL) return 36;
  }
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return step == FileStep::kDirectory ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EINVAL:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case ENOLCK:
      return 36;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      // Out of room while creating is a full directory, which DOS refuses as
      // access denied; while writing it is the full disk.
      return step == FileStep::kWrite ? 101 : 5;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 152;
    case ESPIPE:
      return 156;
    case EPIPE:
      return 160;
    default:
      return 162;  // EIO and everything unforeseen: the general failure
  }
}

}  // namespace platform
