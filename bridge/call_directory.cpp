// Making, locking and removing the calls' directories; see call_directory.h.
#include "bridge/call_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace bridge {
namespace {

Failure Refused(std::string message) { return {ExitCode::kHostFiles, std::move(message)}; }

std::string Reason() { return std::strerror(errno); }

// The process number in a call directory's name, when the name is one.
std::optional<pid_t> PidOfCallDir(std::string_view name) {
  if (!name.starts_with(platform::kCallDirPrefix)) return std::nullopt;
  name.remove_prefix(platform::kCallDirPrefix.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot > 3 || dot == std::string_view::npos) return std::nullopt;
  const std::string_view node = name.substr(0, dot);
  const std::string_view digits = name.substr(dot + 1);
  if (node.find_first_not_of("0123456789") != std::string_view::npos || digits.empty() ||
      digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  pid_t pid = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (pid <= 0) return std::nullopt;
  return pid;
}

// Whether the process that made a call directory is gone. This process's
// own number names a directory left by an earlier process of that number.
bool MakerGone(pid_t pid, pid_t self) {
  return pid == self || (kill(pid, 0) != 0 && errno == ESRCH);
}

// Takes the write lock on the whole lock file without waiting.
bool TakeLock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// The entry names of the directory open as fd, "." and ".." left out.
std::vector<std::string> EntriesOf(int fd) {
  std::vector<std::string> names;
  const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return names;
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    close(own);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  return names;
}

// Removes the call directory `name` when its call has ended: it is this
// user's, and nobody holds its lock, which this process holds meanwhile.
// Whatever cannot be removed (another's directory, a subdirectory) stays.
void RemoveIfEnded(int parentFd, const std::string& name) {
  const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat s {};
  const int lock = openat(fd, kCallLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  const bool noLock = lock < 0 && errno == ENOENT;
  if (fstat(fd, &s) == 0 && s.st_uid == geteuid() && (noLock || (lock >= 0 && TakeLock(lock)))) {
    for (const std::string& entry : EntriesOf(fd)) unlinkat(fd, entry.c_str(), 0);
    unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
  }
  if (lock >= 0) close(lock);
  close(fd);
}

void RemoveEndedCalls(int parentFd, pid_t self) {
  for (const std::string& name : EntriesOf(parentFd)) {
    const std::optional<pid_t> pid = PidOfCallDir(name);
    if (pid && MakerGone(*pid, self)) RemoveIfEnded(parentFd, name);
  }
}

// The refusal of a call directory another user made (a trial run as root),
// which this user can neither use nor remove.
Failure OthersDirectory(const std::string& path, uid_t owner) {
  std::string user = "user " + std::to_string(owner);
  if (const passwd* entry = getpwuid(owner); entry != nullptr) {
    user += " (" + std::string(entry->pw_name) + ")";
  }
  const std::string bare = path.substr(0, path.size() - 1);
  return Refused(path + " belongs to " + user + ", not to user " + std::to_string(geteuid()) +
                 " who runs the bridge: remove it as that user or root (rm -r " + bare +
                 ") and call again");
}

// Opens the call directory `name` in parentFd, made when missing, or says
// why it cannot be used.
int OpenOwnDirectory(int parentFd, const std::string& name, const std::string& path,
                     Failure& failure) {
  if (mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    failure = Refused("cannot make " + path + ": " + Reason());
    return -1;
  }
  const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int openError = errno;
  struct stat s {};
  if (fd < 0) {
    if (openError == EACCES && fstatat(parentFd, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
        s.st_uid != geteuid()) {
      failure = OthersDirectory(path, s.st_uid);
    } else {
      failure = Refused(openError == ELOOP || openError == ENOTDIR
                            ? path + " is a symlink or no directory: refused"
                            : "cannot open " + path + ": " + std::strerror(openError));
    }
    return -1;
  }
  if (fstat(fd, &s) != 0 || !S_ISDIR(s.st_mode)) {
    failure = Refused(path + " is no directory: refused");
  } else if (s.st_uid != geteuid()) {
    failure = OthersDirectory(path, s.st_uid);
  } else if ((s.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    failure = Refused("cannot make " + path + " private: " + Reason());
  }
  if (failure.Failed()) {
    close(fd);
    return -1;
  }
  return fd;
}

// Opens and locks the call's lock file. No close-on-exec: the door holds it.
int LockCall(int dirFd, const std::string& path, Failure& failure) {
  const int fd = openat(dirFd, kCallLockName, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0) {
    failure = Refused("cannot make " + path + kCallLockName + ": " + Reason());
    return -1;
  }
  if (!TakeLock(fd)) {
    failure = errno == EAGAIN || errno == EACCES
                  ? Refused(path + " is in use by another call: refused")
                  : Refused("cannot lock " + path + kCallLockName + ": " + Reason());
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

CallDirectory OpenCallDirectory(const std::string& dropDir, uint8_t node, pid_t self) {
  CallDirectory call;
  const std::string name = CallDirName(node, self);
  call.path = dropDir + name + "/";
  const std::string parent = dropDir.empty() ? "." : dropDir;
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    call.failure = Refused("cannot open the drop file's directory " + parent + ": " + Reason());
    return call;
  }
  RemoveEndedCalls(parentFd, self);
  call.dirFd = OpenOwnDirectory(parentFd, name, call.path, call.failure);
  close(parentFd);
  if (call.dirFd < 0) return call;
  call.lockFd = LockCall(call.dirFd, call.path, call.failure);
  if (call.lockFd < 0) {
    close(call.dirFd);
    call.dirFd = -1;
  }
  return call;
}

}  // namespace bridge
