// Reading the drop file and probing the caller's handle; see call_input.h.
#include "bridge/call_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace bridge {
namespace {

DropBytes Unreadable(const std::string& path, const std::string& why) {
  DropBytes read;
  read.failure = {ExitCode::kDropUnreadable, "cannot read the drop file " + path + ": " + why};
  return read;
}

}  // namespace

DropBytes ReadDropFile(const std::string& path) {
  // Non-blocking, so that a FIFO in its place cannot stop the open; it is
  // refused below as no regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Unreadable(path, std::strerror(errno));
  struct stat s {};
  if (fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    close(fd);
    return Unreadable(path, "not a regular file");
  }
  // One byte past the limit is read, so that a file that grew after the
  // fstat is refused as well rather than cut.
  DropBytes read;
  read.bytes.resize(kDropFileReadLimit + 1);
  std::size_t got = 0;
  while (got < read.bytes.size()) {
    const ssize_t n = ::read(fd, read.bytes.data() + got, read.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = std::strerror(errno);
      close(fd);
      return Unreadable(path, why);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > kDropFileReadLimit || static_cast<uint64_t>(s.st_size) > kDropFileReadLimit) {
    const uint64_t size = std::max<uint64_t>(got, static_cast<uint64_t>(s.st_size));
    read.bytes.clear();
    read.failure = {ExitCode::kDropUnreadable, "the drop file " + path + " is " +
                                                   std::to_string(size) +
                                                   " bytes: refused, a drop file is at most " +
                                                   std::to_string(kDropFileReadLimit)};
    return read;
  }
  read.bytes.resize(got);
  return read;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

HandleKind ProbeHandle(int descriptor) {
  if (fcntl(descriptor, F_GETFD) == -1) return HandleKind::kNotOpen;
  return isatty(descriptor) ? HandleKind::kTerminal : HandleKind::kOther;
}

}  // namespace bridge
