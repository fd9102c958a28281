// RewriteFile of file_rewrite.h.
#include "moderate/file_rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "common/whole_file.h"
#include "moderate/interruption.h"
#include "platform/files/posix_files.h"
#include "platform/files/posix_replacement.h"

namespace moderate {

namespace {

std::string Reason() { return std::strerror(errno); }

// What mkostemp fills in: the new files' names end in six of these.
constexpr char kRandomPart[] = "XXXXXX";

bool IsNewFileName(std::string_view name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (!name.starts_with(prefix) || name.size() != prefix.size() + sizeof kRandomPart - 1) {
    return false;
  }
  for (char c : name.substr(prefix.size())) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Removes the new files that a rewrite which was killed left beside the
// entries file. Called with the lock held: every rewrite holds it from the
// creation of its new file to the rename, so none of these is a live one's.
// Only ordinary files go; a link of such a name is not followed.
void RemoveLeftNewFiles(const std::string& directory, const std::string& base) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    if (IsNewFileName(entry->d_name, base) &&
        fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      unlinkat(dirfd(dir), entry->d_name, 0);
    }
  }
  closedir(dir);
}

// Opens the file for reading and writing (an exclusive lock may need a
// handle that can write) and takes the doors' lock on it, once the lock is
// had on the file the path still leads to: another rewrite may have
// replaced the file while this one waited.
Failure OpenLocked(platform::Files& files, const std::string& path, int& fd) {
  for (;;) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT) return Fail(ExitCode::kNotFound, path + ": does not exist");
      return Fail(ExitCode::kFileFailure, path + ": cannot open it for writing: " + Reason());
    }
    if (uint16_t code = files.Lock(fd); code != 0) {
      close(fd);
      return Fail(ExitCode::kCannotLock, path + ": cannot be locked: " + CodeMeaning(code));
    }
    platform::NameCheck now = platform::CheckHostPath(fd, path);
    if (now == platform::NameCheck::kSameFile) return {};
    files.Unlock(fd);
    close(fd);
    if (now != platform::NameCheck::kOtherFile) {
      return Fail(ExitCode::kNotFound, path + ": was removed meanwhile");
    }
  }
}

// The new file beside the old one, under a name no other file has; it is
// removed again unless it took the old one's place.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile() {
    if (fd >= 0) close(fd);
    if (!name.empty() && !inPlace) unlink(name.c_str());
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  Failure Create(const std::string& directory, const std::string& base) {
    std::string pattern = directory + "/." + base + "." + kRandomPart;
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      ExitCode code =
          errno == ENOSPC || errno == EDQUOT ? ExitCode::kDiskFull : ExitCode::kFileFailure;
      return Fail(code, directory + ": cannot create a new file there: " + Reason());
    }
    name = pattern;
    return {};
  }

  int fd = -1;
  std::string name;
  bool inPlace = false;
};

// Gives the new file the old one's owner, group, mode and extended
// attributes (ACLs among them), as the picker's display file keeps them, or
// refuses.
Failure KeepWhatTheFileHas(const NewFile& next, int oldFd, const struct stat& old,
                           const std::string& path) {
  if (!platform::KeepOwnerAndMode(next.fd, old)) {
    return Fail(ExitCode::kCannotKeep, path + ": its owner " + std::to_string(old.st_uid) +
                                           ", group " + std::to_string(old.st_gid) +
                                           " and mode cannot be kept by this user");
  }
  if (!platform::KeepExtendedAttributes(next.fd, oldFd, old)) {
    return Fail(ExitCode::kCannotKeep,
                path +
                    ": its extended attributes (an ACL among them) cannot all be given to a "
                    "new file by this user");
  }
  return {};
}

Failure SyncAndClose(platform::Files& files, NewFile& next, const std::string& path) {
  uint16_t code = files.Sync(next.fd);
  int closed = close(next.fd);
  next.fd = -1;
  if (code == 0 && closed != 0) code = errno == ENOSPC || errno == EDQUOT ? 101 : 5;
  if (code != 0) {
    ExitCode exit = code == 101 ? ExitCode::kDiskFull : ExitCode::kFileFailure;
    return Fail(exit, path + ": cannot write the new file beside it: " + CodeMeaning(code));
  }
  return {};
}

// A second descriptor on the locked file, for reading it at another place.
Failure OpenAgain(const std::string& path, const struct stat& old, int& fd) {
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + Reason());
  }
  if (st.st_dev != old.st_dev || st.st_ino != old.st_ino) {
    return Fail(ExitCode::kFileFailure,
                path + ": was replaced meanwhile by a program that takes no lock");
  }
  return {};
}

// Closes a descriptor on every way out.
struct ClosedAtEnd {
  int fd = -1;
  ~ClosedAtEnd() {
    if (fd >= 0) close(fd);
  }
};

// Puts the rename on the disk.
Failure SyncDirectory(platform::Files& files, const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  uint16_t code = fd < 0 ? 5 : files.Sync(fd);
  if (fd >= 0) close(fd);
  if (code != 0) {
    return Fail(ExitCode::kFileFailure, directory +
                                            ": the entries file was rewritten, but the "
                                            "directory could not be synced: " +
                                            CodeMeaning(code));
  }
  return {};
}

Failure RewriteLocked(platform::Files& files, const std::string& path, int fd, const FileEdit& edit,
                      bool& replaced) {
  struct stat old;
  if (fstat(fd, &old) != 0) return Fail(ExitCode::kFileFailure, path + ": " + Reason());
  if (old.st_nlink > 1) {
    return Fail(ExitCode::kCannotKeep, path + ": has " + std::to_string(old.st_nlink) +
                                           " names (hard links), which a rewrite would part");
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = path.substr(slash + 1);
  RemoveLeftNewFiles(directory, base);
  if (Failure f = edit.check(fd); f.Failed()) return f;
  ClosedAtEnd copy;
  if (Failure f = OpenAgain(path, old, copy.fd); f.Failed()) return f;
  if (uint16_t code = files.Seek(fd, 0); code != 0) {
    return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + CodeMeaning(code));
  }

  DeferInterruptions();
  NewFile next;
  if (Failure f = next.Create(directory, base); f.Failed()) return f;
  if (Failure f = KeepWhatTheFileHas(next, fd, old, path); f.Failed()) return f;
  if (Failure f = edit.write(fd, copy.fd, next.fd); f.Failed()) return f;
  if (Failure f = SyncAndClose(files, next, path); f.Failed()) return f;
  if (CommitUnlessInterrupted()) {
    return Fail(ExitCode::kInterrupted, path + ": " + kInterruptedMessage);
  }
  if (rename(next.name.c_str(), path.c_str()) != 0) {
    return Fail(ExitCode::kFileFailure,
                path + ": cannot put the new file in its place: " + Reason());
  }
  next.inPlace = true;
  replaced = true;
  return SyncDirectory(files, directory);
}

}  // namespace

Failure RewriteFile(platform::Files& files, const std::string& path, const FileEdit& edit,
                    bool& replaced) {
  replaced = false;
  int fd = -1;
  if (Failure f = OpenLocked(files, path, fd); f.Failed()) return f;
  Failure result = RewriteLocked(files, path, fd, edit, replaced);
  files.Unlock(fd);
  if (replaced && edit.done && files.Seek(fd, 0) == 0) edit.done(fd);
  close(fd);
  return result;
}

}  // namespace moderate
