// Writing the call's host files into the bridge's private directory; see
// host_files.h. Everything inside that directory is reached through its open
// descriptor, so the checks made on it hold for every file written there.
#include "bridge/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/door_names.h"

namespace bridge {
namespace {

// The longer of the two host file names, for the door's length limit.
constexpr const char* kLongestHostName = "EXITINFO.BBS";

Failure Refused(std::string message) { return {kExitHostFiles, std::move(message)}; }

std::string Reason() { return std::strerror(errno); }

// Opens the private directory `path` (dropDir + name), made when missing;
// -1 with the reason when it cannot be used.
int OpenPrivateDir(const std::string& dropDir, const std::string& name, const std::string& path,
                   Failure& failure) {
  const std::string parent = dropDir.empty() ? "." : dropDir;
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    failure = Refused("cannot open the drop file's directory " + parent + ": " + Reason());
    return -1;
  }
  if (mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    failure = Refused("cannot make " + path + ": " + Reason());
    close(parentFd);
    return -1;
  }
  const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int openError = errno;
  close(parentFd);
  if (fd < 0) {
    failure = Refused(openError == ELOOP || openError == ENOTDIR
                          ? path + " is a symlink or no directory: refused"
                          : "cannot open " + path + ": " + std::strerror(openError));
    return -1;
  }
  struct stat s {};
  if (fstat(fd, &s) != 0 || !S_ISDIR(s.st_mode)) {
    failure = Refused(path + " is no directory: refused");
  } else if (s.st_uid != geteuid()) {
    failure = Refused(path + " belongs to user " + std::to_string(s.st_uid) +
                      ", not to this one: refused");
  } else if ((s.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    failure = Refused("cannot make " + path + " private: " + Reason());
  }
  if (failure) {
    close(fd);
    return -1;
  }
  return fd;
}

Failure WriteRecord(int dirFd, const std::string& dirPath, const std::string& name,
                    const std::string& bytes) {
  const std::string temporary = name + ".new";
  const std::string shown = dirPath + name;
  if (unlinkat(dirFd, temporary.c_str(), 0) != 0 && errno != ENOENT) {
    return Refused("cannot replace " + dirPath + temporary + ": " + Reason());
  }
  const int fd =
      openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Refused("cannot write " + shown + ": " + Reason());
  int error = 0;
  for (std::size_t written = 0; written < bytes.size() && error == 0;) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n == 0) {
      error = ENOSPC;
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) != 0) error = errno;
  if (error != 0) {
    unlinkat(dirFd, temporary.c_str(), 0);
    return Refused("cannot write " + shown + ": " + std::strerror(error));
  }
  return {};
}

}  // namespace

std::string ExitInfoRecord(uint16_t connectSpeed) {
  std::string record(kExitInfoRecordSize, '\0');
  record[0] = static_cast<char>(connectSpeed & 0xFF);
  record[1] = static_cast<char>(connectSpeed >> 8);
  return record;
}

std::string ConfigRecord() { return std::string(kConfigRecordSize, '\0'); }

std::string PrivateDirName(uint8_t node) { return "pelnix-bridge-" + std::to_string(node); }

HostFiles PrepareHostFiles(const std::string& dropDir, uint8_t node, uint16_t connectSpeed,
                           const std::string& raDir, const std::string& exitInfoDir) {
  HostFiles files;
  files.raDir = raDir;
  files.exitInfoDir = exitInfoDir;
  if (!raDir.empty() && !exitInfoDir.empty()) return files;

  const std::string name = PrivateDirName(node);
  const std::string path = dropDir + name + "/";
  // A path the door could not take is a bad command line, as it is for the
  // sysop's own directories, whichever of the bridge's paths it comes from.
  if (std::string problem = platform::DoorNameProblem(path, kLongestHostName); !problem.empty()) {
    files.failure = {kExitUsage, std::move(problem)};
    return files;
  }
  const int dirFd = OpenPrivateDir(dropDir, name, path, files.failure);
  if (dirFd < 0) return files;
  if (raDir.empty()) {
    files.raDir = path;
    files.failure = WriteRecord(dirFd, path, "CONFIG.RA", ConfigRecord());
  }
  if (exitInfoDir.empty() && !files.failure) {
    files.exitInfoDir = path;
    files.failure = WriteRecord(dirFd, path, "EXITINFO.BBS", ExitInfoRecord(connectSpeed));
  }
  close(dirFd);
  return files;
}

}  // namespace bridge
