// DosErrorCode of dos_error.h. The device codes are 150 plus the DOS device
// error number: 150 write-protected, 152 drive not ready, 156 seek error,
// 160 write fault, 162 general failure.
#include "platform/codec/dos_error.h"

#include <cerrno>

#include "platform/codec/dos_codes.h"

namespace platform {

uint16_t DosErrorCode(int err, FileStep step) {
  if (step == FileStep::kLock) {
    if (err == EAGAIN || err == EWOULDBLOCK || err == EACCES) return kDosLockViolation;
    if (err == EOPNOTSUPP || err == EINVAL) return kDosNotSupported;
  }
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return step == FileStep::kDirectory ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EINVAL:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case ENOLCK:
      return kDosNotSupported;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      // Out of room while creating is a full directory, which DOS refuses as
      // access denied; while writing it is the full disk.
      return step == FileStep::kWrite ? kDosDiskFull : kDosAccessDenied;
    case EROFS:
      return kDosWriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDosDriveNotReady;
    case ESPIPE:
      return kDosSeekError;
    case EPIPE:
      return kDosWriteFault;
    default:
      return kDosGeneralFailure;  // EIO and everything unforeseen: the general failure
  }
}

}  // namespace platform
