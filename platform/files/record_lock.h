// The open file description's record lock on a whole file, which every
// program here takes on a shared file, and a wait for it on a helper thread:
// the thread blocks in the kernel until the holder lets the lock go, while
// the thread that asked stays free to watch other things and looks for the
// end of the wait when it chooses.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

enum class RecordLockRequest : uint8_t {
  kTry,     // take it now or answer EAGAIN
  kWait,    // block until it is taken
  kUnlock,  // let it go
};

// 0 when done, else the errno; interrupted calls are retried.
int RequestRecordLock(int fd, RecordLockRequest request);

// A kWait request made on a helper thread of its own. Dropped before it
// ended, the helper goes on alone and the lock it takes is the file's until
// the handle is closed: waits are dropped only when the handle is, or when
// the program ends.
class RecordLockWait {
 public:
  // Starts the helper; nullptr, with err its errno, when no thread can be had.
  static std::unique_ptr<RecordLockWait> Start(int fd, int& err);
  ~RecordLockWait();
  RecordLockWait(const RecordLockWait&) = delete;
  RecordLockWait& operator=(const RecordLockWait&) = delete;

  // Waits at most maxMs (UINT32_MAX: without a limit) for the helper to end;
  // true when it did, with the request's answer in err (0: the lock is held).
  bool Ended(uint32_t maxMs, int& err);

  struct Shared;

 private:
  explicit RecordLockWait(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
