// A tmpfs of a few pages, mounted on a temporary directory for the object's
// lifetime, for tests of a full disk: Fill() leaves no free byte on it.
// Mounting needs root (or the right to mount); where it fails, Mounted() is
// false and Why() says why, so the test can skip with that. Header-only.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testing/temp_dir.h"

namespace platform {

class SmallDisk : public TempDir {
 public:
  SmallDisk() {
    if (mount("tmpfs", Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") != 0) {
      why_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(Path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }

  // Fills every free byte with a file of its own, "filler".
  void Fill() const {
    int fd = open(PathOf("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    for (;;) {
      ssize_t n = write(fd, block.data(), block.size());
      if (n <= 0) break;
    }
    // Byte by byte into the last partial page, so nothing at all is left.
    while (write(fd, "f", 1) == 1) {
    }
    close(fd);
  }

 private:
  std::string why_;
  bool mounted_ = false;
};

}  // namespace platform
