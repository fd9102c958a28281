// Writing the call's host files into its call directory; see host_files.h.
// Everything inside that directory is reached through its open descriptor,
// so the checks made on it hold for every file written there.
#include "bridge/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge/call_directory.h"
#include "platform/tools/door_names.h"

namespace bridge {
namespace {

// The longer of the two host file names, for the door's length limit.
constexpr const char* kLongestHostName = "EXITINFO.BBS";

Failure Refused(std::string message) { return {ExitCode::kHostFiles, std::move(message)}; }

std::string Reason() { return std::strerror(errno); }

Failure WriteRecord(int dirFd, const std::string& dirPath, const std::string& name,
                    const std::string& bytes) {
  const std::string temporary = name + ".new";
  const std::string shown = dirPath + name;
  // A leftover temporary would make the exclusive open below fail with EEXIST, so it is removed
  // first; ENOENT only means there was none.
  if (unlinkat(dirFd, temporary.c_str(), 0) != 0 && errno != ENOENT) {
    return Refused("cannot replace " + dirPath + temporary + ": " + Reason());
  }
  // O_EXCL takes only a name that does not exist yet, so a file or symlink put there since the
  // unlink makes the open fail.
  const int fd =
      openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Refused("cannot write " + shown + ": " + Reason());
  int error = 0;
  // A short write advances the offset and the loop goes on with the rest; EINTR changes neither
  // offset nor error, so the same bytes are tried again.
  for (std::size_t written = 0; written < bytes.size() && error == 0;) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      // A write of zero bytes sets no errno, so an error is chosen here to end the loop.
      error = ENOSPC;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  // The descriptor is closed after a failed write too, but the first error is the one kept.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) error = errno;
  if (error != 0) {
    // The cause is already saved in error, since this unlinkat may overwrite errno.
    unlinkat(dirFd, temporary.c_str(), 0);
    return Refused("cannot write " + shown + ": " + std::strerror(error));
  }
  return {};
}

}  // namespace

std::string ExitInfoRecord(uint16_t connectSpeed) {
  std::string record(kExitInfoRecordSize, '\0');
  // A speed of 2400 is 0x0960, stored as the bytes 0x60, 0x09.
  record[0] = static_cast<char>(connectSpeed & 0xFF);
  record[1] = static_cast<char>(connectSpeed >> 8);
  return record;
}

std::string ConfigRecord() { return std::string(kConfigRecordSize, '\0'); }

HostFiles PrepareHostFiles(const std::string& dropDir, uint8_t node, pid_t self,
                           uint16_t connectSpeed, const std::string& raDir,
                           const std::string& exitInfoDir) {
  HostFiles files;
  files.raDir = raDir;
  files.exitInfoDir = exitInfoDir;
  if (!raDir.empty() && !exitInfoDir.empty()) return files;

  const std::string path = dropDir + CallDirName(node, self) + "/";
  // Checked before the directory is opened, so a refused path leaves nothing behind.
  if (std::string problem = platform::DoorNameProblem(path, kLongestHostName); !problem.empty()) {
    files.failure = {ExitCode::kUsage, problem};
    return files;
  }
  CallDirectory call = OpenCallDirectory(dropDir, node, self);
  if (call.failure.Failed()) {
    files.failure = call.failure;
    return files;
  }
  if (raDir.empty()) {
    files.raDir = path;
    files.failure = WriteRecord(call.dirFd, path, "CONFIG.RA", ConfigRecord());
  }
  // Skipped after a failed CONFIG.RA, whose failure would otherwise be overwritten.
  if (exitInfoDir.empty() && !files.failure.Failed()) {
    files.exitInfoDir = path;
    files.failure = WriteRecord(call.dirFd, path, "EXITINFO.BBS", ExitInfoRecord(connectSpeed));
  }
  close(call.dirFd);
  // On success the caller takes over the open lock descriptor; on failure it is closed here and
  // lockFd stays -1.
  if (files.failure.Failed()) {
    close(call.lockFd);
  } else {
    files.lockFd = call.lockFd;
  }
  return files;
}

}  // namespace bridge
