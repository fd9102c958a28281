// The DOS error codes and run-time error numbers the programs answer and
// end with, by name: the errno map (dos_error.h) gives the first group, the
// text and record files the run-time errors of their own rules.
#pragma once

#include <cstdint>

namespace platform {

// What the operating system's refusals become.
constexpr uint16_t kDosFileNotFound = 2;
constexpr uint16_t kDosPathNotFound = 3;
constexpr uint16_t kDosTooManyOpenFiles = 4;
constexpr uint16_t kDosAccessDenied = 5;
constexpr uint16_t kDosInvalidHandle = 6;
constexpr uint16_t kDosNotEnoughMemory = 8;
constexpr uint16_t kDosLockViolation = 33;
constexpr uint16_t kDosNotSupported = 36;  // a file system that keeps no locks

// Run-time errors of the file rules.
constexpr uint16_t kDosDiskFull = 101;     // a write that stored fewer bytes
constexpr uint16_t kDosFileNotOpen = 103;  // a file used while it is closed
constexpr uint16_t kDosNotOpenForInput = 104;
constexpr uint16_t kDosNotOpenForOutput = 105;

// The device errors: 150 plus the DOS device error number.
constexpr uint16_t kDosWriteProtected = 150;  // a read-only file system
constexpr uint16_t kDosDriveNotReady = 152;   // no device behind the name
constexpr uint16_t kDosSeekError = 156;
constexpr uint16_t kDosWriteFault = 160;      // the reader went away
constexpr uint16_t kDosGeneralFailure = 162;  // an I/O error, and anything unforeseen

}  // namespace platform
