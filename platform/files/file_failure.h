// The last failure the POSIX files met, kept so that a run that ends on it
// can say which file failed and why: what was being done, the path that was
// tried (after the DOS-name rules and the case-insensitive lookup, made
// absolute) or the standard stream, and the system's reason. The report's
// line reads, for instance,
//   door: cannot open /bbs/CONFIG.RA for reading and writing: Permission denied (RA is /bbs)
//   picker: cannot create /bbs/news.ans: Is a directory
//   door: cannot read /bbs/node5/EXITINFO.BBS: holds 20 bytes, shorter than its 2363-byte record
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace platform {

enum class FileAction : uint8_t {
  kOpenForReading,
  kOpenForReadingAndWriting,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kTakeSize,
  kCut,
  kClose,
  kLock,
  kUnlock,
  kSync,
  kRename,
};

struct FileFailure {
  uint16_t code = 0;  // the DOS code given for it; 0 while nothing failed
  FileAction action = FileAction::kOpenForReading;
  int err = 0;             // the system's reason; 0 when `reason` gives it
  FileHandle stream = -1;  // a standard stream's number, or -1 for `path`
  std::string path;        // absolute; "" for an empty name
  bool nameCut = false;    // the DOS name was longer than the 79 characters that count
  std::string reason;
};

// "cannot open PATH for reading: REASON (NOTE)", the note left out when
// empty.
std::string DescribeFileFailure(const FileFailure& failure, std::string_view note);

// The path made absolute against the working directory.
std::string AbsolutePath(const std::string& path);

}  // namespace platform
