// A fresh temporary directory for a test or a benchmark where the real disk
// is the point (the POSIX files, the built programs; other tests use the
// fake platform's in-memory disk), removed with all it holds when the
// object goes: its path with and without the closing "/", files of given
// bytes in it (their directories made as needed), what a file holds, and a
// file that even root cannot open for writing. An ordinary user gets a file
// without write permission; root, for whom permission bits refuse nothing,
// gets the immutable flag, which needs a file system that has it. When
// neither works the caller skips its test with kNoReadOnlyFile. Failures to
// set up throw.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kNoReadOnlyFile =
    "running as root on a file system without the immutable flag: no file can be made "
    "read-only for this test";

class TempDir {
 public:
  TempDir() {
    // Under /tmp rather than $TMPDIR: names count only their first 79
    // characters, so the directory's own path must stay short.
    std::string pattern = "/tmp/pelnix.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~TempDir() {
    for (const std::string& p : readOnly_) {
      if (geteuid() == 0) SetImmutable(p, false);
      chmod(p.c_str(), 0644);
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The directory with its closing separator, as the programs' parameters take it.
  std::string Prefix() const { return path_ + "/"; }
  std::string PathOf(std::string_view name) const { return Prefix() + std::string(name); }

  // Writes the file, making its directories; the file's full path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    std::string file = PathOf(name);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file);
    return file;
  }
  // What the file holds; "" when it is missing.
  std::string Read(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Whether the name is there, a link that leads nowhere included.
  bool Exists(std::string_view name) const {
    return std::filesystem::exists(std::filesystem::symlink_status(PathOf(name)));
  }
  void MakeDirectory(std::string_view name) const {
    std::filesystem::create_directories(PathOf(name));
  }
  void Remove(std::string_view name) const { std::filesystem::remove(PathOf(name)); }

  // Makes the existing file read-only, even for root; false when this
  // machine cannot. It is made writable again before the directory goes.
  bool MakeReadOnly(std::string_view name) {
    std::string file = PathOf(name);
    bool done = geteuid() != 0 ? chmod(file.c_str(), 0444) == 0 : SetImmutable(file, true);
    if (done) readOnly_.push_back(file);
    return done;
  }

 private:
  static bool SetImmutable(const std::string& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }

  std::string path_;
  std::vector<std::string> readOnly_;
};

}  // namespace platform
