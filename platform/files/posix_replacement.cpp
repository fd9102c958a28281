// The whole-file replacement of posix_replacement.h. The new files that are
// not yet renamed or removed are kept in a small fixed table that a restore
// hook empties on every way out of the run; the hook may run in a signal
// handler, so each slot's path is complete before the slot is marked used.
#include "platform/files/posix_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "platform/posix/restore_hooks.h"

namespace platform {
namespace {

constexpr std::string_view kTag = ".pelnix-new.";

// The new files of this run that are still there.
struct PendingSlot {
  char path[PATH_MAX];
  volatile std::sig_atomic_t used;
};
PendingSlot pending[4];

void RemovePendingFiles() {
  for (PendingSlot& slot : pending) {
    if (slot.used) unlink(slot.path);
  }
}

// A free slot holding the path, or nullptr when none is free or the path
// does not fit.
PendingSlot* Keep(const std::string& path) {
  static bool hooked = false;
  if (!hooked) {
    AddRestoreHook(RemovePendingFiles);
    hooked = true;
  }
  if (path.size() >= PATH_MAX) return nullptr;
  for (PendingSlot& slot : pending) {
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used = 1;
    return &slot;
  }
  return nullptr;
}

void Forget(const std::string& path) {
  for (PendingSlot& slot : pending) {
    if (slot.used && path == slot.path) slot.used = 0;
  }
}

bool IsPending(const std::string& path) {
  for (const PendingSlot& slot : pending) {
    if (slot.used && path == slot.path) return true;
  }
  return false;
}

// The process number a new file's name ends in, or 0 when the name is not
// one of the new files of `base`.
pid_t OwnerOf(std::string_view name, const std::string& base) {
  std::string prefix = "." + base + std::string(kTag);
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return 0;
  pid_t pid = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9' || pid > 99999999) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Removes the new files of `base` that a run left behind: those of a
// process that is gone, and those of this process's number that this run
// did not make (an earlier run's, whose number came round again).
void RemoveStaleFiles(const std::string& directory, const std::string& base) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    pid_t owner = OwnerOf(entry->d_name, base);
    if (owner == 0) continue;
    std::string path = directory + "/" + entry->d_name;
    bool gone = owner == getpid() ? !IsPending(path) : kill(owner, 0) != 0 && errno == ESRCH;
    if (gone) unlink(path.c_str());
  }
  closedir(dir);
}

int SyncRetrying(int fd) {
  int r;
  do {
    r = fsync(fd);
  } while (r < 0 && errno == EINTR);
  return r;
}

using Attributes = std::map<std::string, std::string>;

// Every extended attribute of the open file, by name; an empty set where
// the file system keeps none. False when they cannot be read.
bool ReadAttributes(int fd, Attributes& attributes) {
  attributes.clear();
  std::string names;
  for (;;) {
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    size = flistxattr(fd, names.data(), names.size());
    if (size >= 0) {
      names.resize(static_cast<std::size_t>(size));
      break;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
  }
  for (std::size_t at = 0; at < names.size();) {
    std::string name(names.c_str() + at);
    at += name.size() + 1;
    std::string value;
    for (;;) {
      ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      size = fgetxattr(fd, name.c_str(), value.data(), value.size());
      if (size >= 0) {
        value.resize(static_cast<std::size_t>(size));
        break;
      }
      if (errno != ERANGE) return false;
    }
    attributes.emplace(std::move(name), std::move(value));
  }
  return true;
}

void SplitPath(const std::string& path, std::string& directory, std::string& base) {
  std::size_t slash = path.rfind('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int CreateReplacement(const std::string& path, Replacement& replacement) {
  // The old file as this process could write it today: the same refusals
  // then come from writing it in place.
  int probe = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat old {};
  bool exists = probe >= 0;
  if (exists) {
    bool single = fstat(probe, &old) == 0 && S_ISREG(old.st_mode) && old.st_nlink == 1;
    char* real = single ? realpath(path.c_str(), nullptr) : nullptr;
    if (real == nullptr) {
      close(probe);
      return -1;
    }
    replacement.target = real;
    std::free(real);
  } else {
    struct stat link;
    // A link that leads nowhere is written in place, which creates its target.
    if (errno != ENOENT || lstat(path.c_str(), &link) == 0) return -1;
    replacement.target = path;
  }

  std::string directory, base;
  SplitPath(replacement.target, directory, base);
  RemoveStaleFiles(directory, base);
  replacement.temporary =
      directory + "/." + base + std::string(kTag) + std::to_string(static_cast<long>(getpid()));
  int fd = -1;
  if (Keep(replacement.temporary) != nullptr) {
    do {
      fd = open(replacement.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Forget(replacement.temporary);
  }
  if (fd >= 0 && exists &&
      (!KeepOwnerAndMode(fd, old) || !KeepExtendedAttributes(fd, probe, old))) {
    DropReplacement(fd, replacement);
    fd = -1;
  }
  if (exists) close(probe);
  return fd;
}

int CommitReplacement(int fd, const Replacement& replacement, FileAction& failed) {
  int err = 0;
  if (SyncRetrying(fd) != 0) {
    err = errno;
    failed = FileAction::kSync;
  } else if (rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    err = errno;
    failed = FileAction::kRename;
  }
  if (err != 0) {
    DropReplacement(fd, replacement);
    return err;
  }
  Forget(replacement.temporary);
  close(fd);
  // The rename reaches the disk with the directory; where the directory
  // cannot be synced the new file is in place all the same.
  std::string directory, base;
  SplitPath(replacement.target, directory, base);
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    SyncRetrying(dir);
    close(dir);
  }
  return 0;
}

bool KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  // The owner is changed only where it differs: a user may not always give
  // a file its own owner and group again.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  const mode_t mode = old.st_mode & 07777;
  return fchmod(fd, mode) == 0 && fstat(fd, &now) == 0 && now.st_uid == old.st_uid &&
         now.st_gid == old.st_gid && (now.st_mode & 07777) == mode;
}

bool KeepExtendedAttributes(int fd, int oldFd, const struct stat& old) {
  Attributes wanted, had;
  if (!ReadAttributes(oldFd, wanted) || !ReadAttributes(fd, had)) return false;
  for (const auto& [name, value] : had) {
    if (wanted.count(name) == 0 && fremovexattr(fd, name.c_str()) != 0) return false;
  }
  for (const auto& [name, value] : wanted) {
    if (fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  // An access ACL sets the mode's bits and may drop the set-group-ID bit,
  // so the mode is looked at again with the attributes.
  struct stat now;
  return ReadAttributes(fd, had) && had == wanted && fstat(fd, &now) == 0 &&
         now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

void DropReplacement(int fd, const Replacement& replacement) {
  close(fd);
  unlink(replacement.temporary.c_str());
  Forget(replacement.temporary);
}

}  // namespace platform
