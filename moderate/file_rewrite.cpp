// RewriteFile of file_rewrite.h.
#include "moderate/file_rewrite.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "moderate/whole_file.h"
#include "platform/posix_files.h"
#include "platform/posix_replacement.h"

namespace {

std::string Reason() { return std::strerror(errno); }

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

// Holds back the signals that would end the tool, from the new file's
// creation until it has replaced the old one or is gone again.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
    pthread_sigmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t saved_;
};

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
    std::string pattern = directory + "/." + base + ".XXXXXX";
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

Failure WriteFailure(uint16_t code, const std::string& path) {
  ExitCode exit = code == 101 ? ExitCode::kDiskFull : ExitCode::kFileFailure;
  return Fail(exit, path + ": cannot write the new file beside it: " + CodeMeaning(code));
}

Failure WriteAndSync(platform::Files& files, NewFile& next, const std::string& bytes,
                     const std::string& path) {
  platform::IoResult wrote =
      files.Write(next.fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (wrote.code != 0) return WriteFailure(wrote.code, path);
  if (wrote.count != bytes.size()) return WriteFailure(101, path);
  if (uint16_t code = files.Sync(next.fd); code != 0) return WriteFailure(code, path);
  int closed = close(next.fd);
  next.fd = -1;
  if (closed != 0) {
    return Fail(errno == ENOSPC || errno == EDQUOT ? ExitCode::kDiskFull : ExitCode::kFileFailure,
                path + ": cannot write the new file beside it: " + Reason());
  }
  return {};
}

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
  std::string bytes;
  if (uint16_t code = ReadToEnd(files, fd, bytes); code != 0) {
    return Fail(ExitCode::kFileFailure, path + ": cannot read it: " + CodeMeaning(code));
  }
  std::string rewritten;
  if (Failure f = edit(bytes, rewritten); f.Failed()) return f;

  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  HeldSignals held;
  NewFile next;
  if (Failure f = next.Create(directory, path.substr(slash + 1)); f.Failed()) return f;
  if (Failure f = KeepWhatTheFileHas(next, fd, old, path); f.Failed()) return f;
  if (Failure f = WriteAndSync(files, next, rewritten, path); f.Failed()) return f;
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
  close(fd);
  return result;
}
