// The entries file's lock as another program holds it in the tests: the
// open file description's record lock on the whole file, on a handle of its
// own, and the kernel's word that someone is blocked waiting for it.
#pragma once

#include <string>

namespace e2e {

// Takes the lock without waiting on a handle of its own, held until
// destroyed.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Whether some open file description holds the lock on the file, as
// another open file sees it (false when it cannot be opened).
bool LockHeld(const std::string& path);

// Waits until /proc/locks shows a process blocked for a lock on the file,
// for at most timeoutMs; false when none did by then.
bool WaitForLockWaiter(const std::string& path, int timeoutMs = 30000);

}  // namespace e2e
