// The POSIX files behind platform::Files. DOS names become host paths here:
// cut as a DosName is (a NUL ends it, 79 characters count), "\" and "/" both
// separate, and a name component that does not exist in exactly that case is
// looked up case-insensitively in its directory. Every failure leaves as a
// DOS code through DosErrorCode and is kept, with the path that was tried
// and the system's reason, for ReportFailure; interrupted calls are retried.
#include "platform/files/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/codec/dos_error.h"
#include "platform/codec/dos_name.h"
#include "platform/files/file_failure.h"
#include "platform/files/planted_link.h"
#include "platform/files/posix_replacement.h"
#include "platform/files/record_lock.h"
#include "platform/posix/error_line.h"

namespace platform {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The entry of the directory that equals the name but for case; of several,
// the smallest, so that the choice does not depend on the directory's order.
bool FindIgnoringCase(const std::string& directory, std::string_view name, std::string& found) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (!any || candidate < found)) {
      found.assign(candidate);
      any = true;
    }
  }
  closedir(dir);
  return any;
}

}  // namespace

HostPath ToHostPath(std::string_view dosName, std::string_view directory) {
  const DosName counted(dosName);
  const bool cut = counted.cut;
  if (counted.Empty()) return {{}, DosErrorCode(ENOENT, FileStep::kOpen), ENOENT, false};
  std::string name(counted.View());
  for (char& c : name) {
    if (c == '\\') c = '/';
  }

  HostPath result;
  result.nameCut = cut;
  std::string& path = result.path;
  std::size_t start = 0;
  if (name[0] == '/') {
    path = "/";
    start = 1;
  } else if (!directory.empty()) {
    path = directory;
    if (path.back() != '/') path += '/';
  }
  while (start <= name.size()) {
    std::size_t end = std::min(name.find('/', start), name.size());
    std::string_view part = std::string_view(name).substr(start, end - start);
    bool last = end == name.size();
    std::string directory = path;
    if (!part.empty()) {
      std::string candidate = path + std::string(part);
      struct stat st;
      if (part != "." && part != ".." && stat(candidate.c_str(), &st) != 0) {
        int err = errno;
        std::string found;
        if (err == ENOENT && FindIgnoringCase(directory, part, found)) {
          candidate = directory + found;
        } else if (!last && (err == ENOENT || err == ENOTDIR)) {
          return {candidate + name.substr(end), DosErrorCode(err, FileStep::kDirectory), err, cut};
        }
      }
      path = candidate;
    }
    if (last) break;
    if (!part.empty()) path += '/';
    start = end + 1;
  }
  return result;
}

NameCheck CheckHostPath(FileHandle h, const std::string& path) {
  struct stat open;
  // A handle fstat refuses is left to the next call on it to report.
  if (fstat(h, &open) != 0) return NameCheck::kSameFile;
  struct stat named;
  if (stat(path.c_str(), &named) == 0) {
    bool same = named.st_dev == open.st_dev && named.st_ino == open.st_ino;
    return same ? NameCheck::kSameFile : NameCheck::kOtherFile;
  }
  // A name that cannot be looked at for another reason is opened again,
  // which reports why.
  if (errno != ENOENT && errno != ENOTDIR) return NameCheck::kOtherFile;
  return open.st_nlink > 0 ? NameCheck::kNoneLinked : NameCheck::kNoneUnlinked;
}

namespace {

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A refused read or write on a descriptor that is open is one not opened for
// that, which DOS refuses as access denied; only a closed one is no handle.
int TransferErrno(int fd, int err) {
  if (err == EBADF && fcntl(fd, F_GETFD) != -1) return EACCES;
  return err;
}

// Waits until a descriptor in non-blocking mode is ready again.
void WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

constexpr const char* kFifo = "is a FIFO, not a file";
constexpr const char* kSocket = "is a socket, not a file";

int OpenRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool IsSocketPath(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

FileAction OpenAction(OpenMode mode) {
  switch (mode) {
    case OpenMode::kReadOnly:
      return FileAction::kOpenForReading;
    case OpenMode::kReadWrite:
    case OpenMode::kReadWriteOrCreate:
      return FileAction::kOpenForReadingAndWriting;
    case OpenMode::kCreate:
    case OpenMode::kReplace:
      break;
  }
  return FileAction::kCreate;
}

class PosixFilesImpl : public Files {
 public:
  OpenResult Open(std::string_view dosName, OpenMode mode) override {
    HostPath host = ToHostPath(dosName);
    if (host.code != 0) return {-1, FailOpen(host, mode, host.err, host.code)};
    // A file opened for writing is never reached through a link that
    // another user planted where others may write.
    if (mode != OpenMode::kReadOnly) {
      if (std::optional<PlantedLink> planted = FindPlantedLink(host.path)) {
        planted->path = AbsolutePath(planted->path);
        return {-1, RefuseSpecial(host, mode, DescribePlantedLink(*planted))};
      }
    }
    if (mode == OpenMode::kReplace) {
      Replacement replacement;
      if (int fd = CreateReplacement(host.path, replacement); fd >= 0) {
        open_[fd] = {host.path, host.nameCut, std::move(replacement)};
        return {fd, 0};
      }
      mode = OpenMode::kCreate;  // written in place
    }
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
      case OpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
      case OpenMode::kReadWrite:
      case OpenMode::kReadWriteOrCreate:
        flags |= O_RDWR;
        break;
      case OpenMode::kCreate:
      case OpenMode::kReplace:
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // Without blocking, so that a FIFO with no writer cannot hold the open
    // and can be looked at; a file leased to a file server may refuse that,
    // and is then opened as usual.
    int fd = OpenRetrying(host.path, flags | O_NONBLOCK);
    if (fd < 0 && errno == EWOULDBLOCK) fd = OpenRetrying(host.path, flags);
    // Created only where it is missing, so that a file another program
    // makes at the same moment is opened, not emptied. A link that leads
    // nowhere is missing for the open and there for the creation: it stays
    // a missing file after a second try.
    bool created = false;
    for (int tries = 0;
         fd < 0 && errno == ENOENT && mode == OpenMode::kReadWriteOrCreate && tries < 2; ++tries) {
      fd = OpenRetrying(host.path, flags | O_CREAT | O_EXCL);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST) fd = OpenRetrying(host.path, flags | O_NONBLOCK);
    }
    if (fd < 0) {
      int err = errno;
      // A socket cannot be opened at all, and is refused as a FIFO is.
      if (err == ENXIO && IsSocketPath(host.path)) return {-1, RefuseSpecial(host, mode, kSocket)};
      return {-1, FailOpen(host, mode, err, DosErrorCode(err, FileStep::kOpen))};
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) st.st_mode = S_IFREG;  // the next call on it reports why
    if (S_ISDIR(st.st_mode)) {
      close(fd);
      return {-1, FailOpen(host, mode, EISDIR, DosErrorCode(EISDIR, FileStep::kOpen))};
    }
    // A FIFO or socket would hold every read until someone else writes.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
      close(fd);
      return {-1, RefuseSpecial(host, mode, S_ISFIFO(st.st_mode) ? kFifo : kSocket)};
    }
    // Files and devices are then read and written as they always were.
    int status = fcntl(fd, F_GETFL);
    if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    open_[fd] = {host.path, host.nameCut, {}};
    return {fd, 0, created};
  }

  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = read(h, buffer, size);
      if (n >= 0) return {static_cast<std::size_t>(n), 0};
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitReady(h, POLLIN);
      } else if (errno != EINTR) {
        return {0, Fail(FileAction::kRead, h, TransferErrno(h, errno), FileStep::kRead)};
      }
    }
  }

  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    std::size_t stored = 0;
    while (stored < size) {
      ssize_t n = write(h, bytes + stored, size - stored);
      if (n > 0) {
        stored += static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitReady(h, POLLOUT);
      } else if (n < 0 && errno != EINTR) {
        NoteStandardStreamOutput(h, bytes, stored);
        return {stored, Fail(FileAction::kWrite, h, TransferErrno(h, errno), FileStep::kWrite)};
      } else if (n == 0) {
        break;
      }
    }
    NoteStandardStreamOutput(h, bytes, stored);
    if (stored < size) {
      // A disk file that takes no more is full; anything else failed.
      const int err = IsRegularFile(h) ? ENOSPC : EIO;
      return {stored, Record(FileAction::kWrite, h, err, DosErrorCode(err, FileStep::kWrite))};
    }
    return {stored, 0};
  }

  uint16_t Seek(FileHandle h, uint64_t position) override {
    if (position > static_cast<uint64_t>(INT64_MAX)) {
      return Fail(FileAction::kSeek, h, EINVAL, FileStep::kOther);
    }
    if (lseek(h, static_cast<off_t>(position), SEEK_SET) < 0) {
      return Fail(FileAction::kSeek, h, errno, FileStep::kOther);
    }
    return 0;
  }

  SizeResult Size(FileHandle h) override {
    struct stat st;
    if (fstat(h, &st) != 0) return {0, Fail(FileAction::kTakeSize, h, errno, FileStep::kOther)};
    return {static_cast<uint64_t>(st.st_size), 0};
  }

  uint16_t Truncate(FileHandle h, uint64_t length) override {
    if (length > static_cast<uint64_t>(INT64_MAX)) {
      return Fail(FileAction::kCut, h, EINVAL, FileStep::kOther);
    }
    int r;
    do {
      r = ftruncate(h, static_cast<off_t>(length));
    } while (r < 0 && errno == EINTR);
    return r < 0 ? Fail(FileAction::kCut, h, errno, FileStep::kWrite) : 0;
  }

  uint16_t Close(FileHandle h) override {
    // A wait still under way holds a handle of its own, which lets the
    // lock go once that wait ends.
    lockWaits_.erase(h);
    if (const Replacement* replacement = ReplacementOf(h)) {
      DropReplacement(h, *replacement);
      open_.erase(h);
      return 0;
    }
    // An interrupted close has still released the descriptor on Linux, so
    // it is not retried.
    uint16_t code = 0;
    if (close(h) < 0 && errno != EINTR) code = Fail(FileAction::kClose, h, errno, FileStep::kOther);
    open_.erase(h);
    return code;
  }

  std::size_t WriteRoom(FileHandle) override { return kNothingHeld; }
  bool IsCharacterDevice(FileHandle h) override {
    struct stat st;
    return fstat(h, &st) == 0 && S_ISCHR(st.st_mode);
  }

  uint16_t Lock(FileHandle h) override {
    return RecordLock(FileAction::kLock, h, RecordLockRequest::kWait);
  }
  uint16_t Unlock(FileHandle h) override {
    return RecordLock(FileAction::kUnlock, h, RecordLockRequest::kUnlock);
  }
  uint16_t TryLock(FileHandle h) override {
    return RecordLock(FileAction::kLock, h, RecordLockRequest::kTry);
  }

  // Blocked in the kernel on a helper thread, so the lock is taken the
  // moment its holder lets it go, however long the asker looks elsewhere
  // between two calls; a lock that is free is taken without one.
  uint16_t LockWithin(FileHandle h, uint32_t maxMs) override {
    auto waiting = lockWaits_.find(h);
    if (waiting == lockWaits_.end()) {
      uint16_t code = TryLock(h);
      if (code != kHeldByAnother) return code;
      int err = 0;
      std::unique_ptr<RecordLockWait> wait = RecordLockWait::Start(h, err);
      if (wait == nullptr) return Fail(FileAction::kLock, h, err, FileStep::kLock);
      waiting = lockWaits_.emplace(h, std::move(wait)).first;
    }
    int err = 0;
    if (!waiting->second->Ended(maxMs, err)) return kHeldByAnother;
    lockWaits_.erase(waiting);
    return err == 0 ? 0 : Fail(FileAction::kLock, h, err, FileStep::kLock);
  }

  uint16_t Sync(FileHandle h) override {
    int r;
    do {
      r = fsync(h);
    } while (r < 0 && errno == EINTR);
    // Pipes and terminals have nothing to put on a disk.
    if (r < 0 && errno != EINVAL && errno != EROFS) {
      return Fail(FileAction::kSync, h, errno, FileStep::kWrite);
    }
    return 0;
  }

  uint16_t Replace(FileHandle h) override {
    const Replacement* replacement = ReplacementOf(h);
    if (replacement == nullptr) return Files::Replace(h);
    FileAction failed = FileAction::kSync;
    int err = CommitReplacement(h, *replacement, failed);
    uint16_t code = err != 0 ? Fail(failed, h, err, FileStep::kWrite) : 0;
    open_.erase(h);
    return code;
  }

  // A name whose directory is gone leads nowhere, as one that is gone itself.
  NameCheck CheckName(FileHandle h, std::string_view dosName) override {
    HostPath host = ToHostPath(dosName);
    return CheckHostPath(h, host.code == 0 ? host.path : std::string());
  }

  void NoteFailure(FileHandle h, uint16_t code, std::string_view reason) override {
    Record(FileAction::kRead, h, 0, code);
    last_.reason.assign(reason);
  }

  void ReportFailure(uint16_t code, std::string_view note) override {
    if (last_.code == 0 || last_.code != code) return;
    WriteErrorLine(DescribeFileFailure(last_, note));
  }

  void ReportNote(std::string_view text) override { WriteErrorLine(text); }

 private:
  struct OpenFile {
    std::string path;
    bool nameCut = false;
    Replacement replacement;  // of a file opened with kReplace; empty when written in place
  };

  const Replacement* ReplacementOf(FileHandle h) const {
    auto named = open_.find(h);
    if (named == open_.end() || named->second.replacement.temporary.empty()) return nullptr;
    return &named->second.replacement;
  }

  uint16_t FailOpen(const HostPath& host, OpenMode mode, int err, uint16_t code) {
    last_.code = code;
    last_.action = OpenAction(mode);
    last_.err = err;
    last_.stream = -1;
    last_.path = host.path.empty() ? host.path : AbsolutePath(host.path);
    last_.nameCut = host.nameCut;
    return code;
  }

  // Refused as a directory is, with access denied (5): a FIFO, a socket, a
  // planted link.
  uint16_t RefuseSpecial(const HostPath& host, OpenMode mode, std::string_view what) {
    uint16_t code = FailOpen(host, mode, 0, DosErrorCode(EACCES, FileStep::kOpen));
    last_.reason.assign(what);
    return code;
  }

  uint16_t Fail(FileAction action, FileHandle h, int err, FileStep step) {
    return Record(action, h, err, DosErrorCode(err, step));
  }

  // Keeps the failure of a call on an open handle. A standard stream's is
  // kept without touching the strings, since the end-of-run flush of the
  // held screen output may write from a signal handler.
  uint16_t Record(FileAction action, FileHandle h, int err, uint16_t code) {
    last_.code = code;
    last_.action = action;
    last_.err = err;
    last_.nameCut = false;
    auto named = open_.find(h);
    if (named == open_.end() && h >= kStandardInput && h <= kStandardError) {
      last_.stream = h;
      return code;
    }
    last_.stream = -1;
    if (named == open_.end()) {
      last_.path = "handle " + std::to_string(h);
    } else {
      last_.path = AbsolutePath(named->second.path);
      last_.nameCut = named->second.nameCut;
    }
    return code;
  }

  // The open file description's lock on the whole file: unlike flock it is
  // passed on to the server of a network file system, and unlike the
  // process's record locks it is not let go when any other handle of the
  // same file is closed.
  uint16_t RecordLock(FileAction action, FileHandle h, RecordLockRequest request) {
    int err = RequestRecordLock(h, request);
    if (err == 0) return 0;
    // Another holder is no failure to be reported: the caller tries again.
    if (request == RecordLockRequest::kTry && (err == EAGAIN || err == EACCES)) {
      return DosErrorCode(err, FileStep::kLock);
    }
    return Fail(action, h, err, FileStep::kLock);
  }

  // TryLock's answer while another open file holds the lock.
  static constexpr uint16_t kHeldByAnother = 33;

  std::unordered_map<FileHandle, OpenFile> open_;
  // The waits of LockWithin that have not ended yet, by handle.
  std::unordered_map<FileHandle, std::unique_ptr<RecordLockWait>> lockWaits_;
  FileFailure last_;
};

}  // namespace

Files& PosixFiles() {
  static PosixFilesImpl files;
  return files;
}

}  // namespace platform
