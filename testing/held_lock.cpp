// The held lock of held_lock.h, and the look into /proc/locks, where a
// waiter blocked for a lock is listed as "N: -> TYPE ..." with the file's
// device and inode as MAJOR:MINOR:INODE.
#include "testing/held_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "testing/deadline.h"

namespace e2e {
namespace {

bool LockWaiterListed(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string suffix = std::string(":").append(std::to_string(inode));
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> ") == std::string::npos) continue;
    std::istringstream fields(line);
    for (std::string field; fields >> field;) {
      if (field.size() > suffix.size() && field.ends_with(suffix)) return true;
    }
  }
  return false;
}

}  // namespace

HeldLock::HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &whole) == 0;
}

HeldLock::~HeldLock() {
  if (fd_ >= 0) close(fd_);
}

bool WaitForLockWaiter(const std::string& path, int timeoutMs) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The kernel tells nobody when a waiter arrives: the list is looked at
  // again every few milliseconds until it shows one.
  while (!LockWaiterListed(st.st_ino)) {
    if (MsLeft(deadline) == 0) return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

bool LockHeld(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool held = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return held;
}

}  // namespace e2e
