// The system calls a process makes over a stretch of its run, counted by
// strace attached to it (strace -c -p). Only the count is used: strace
// slows every call down, so nothing is timed while it is attached.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace bench {

class SyscallCount {
 public:
  // Attaches strace to the process and returns once it counts; Attached()
  // is false, with the reason in Why(), when strace is missing or may not
  // trace here.
  explicit SyscallCount(pid_t pid);
  ~SyscallCount();
  SyscallCount(const SyscallCount&) = delete;
  SyscallCount& operator=(const SyscallCount&) = delete;

  bool Attached() const { return strace_ > 0; }
  const std::string& Why() const { return why_; }
  // Detaches; the calls made since the attach, or nothing when strace gave
  // no count.
  std::optional<long long> Finish();

 private:
  platform::TempDir dir_;
  pid_t strace_ = -1;
  std::string why_;
};

}  // namespace bench
