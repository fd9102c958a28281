// The spool files of spool_file.h.
#include "net/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Reads errno, so it must be called before anything else that could change it.
std::string Reason(const std::string& path) { return path + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A short write goes round the loop again from `done`. A write of 0 bytes sets no errno, so
    // one is given for the caller's message.
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Syncing a file does not cover its name in the directory, so that is synced here. Failures are
// ignored: the file already stands under its new name.
void SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // "a.pkt" gives ".", "/a.pkt" gives "/", and "/in/a.pkt" gives "/in".
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

bool PlaceNewPacket(const std::string& directory, const std::string& bytes, uint32_t seed,
                    std::string& placed, std::string& fault) {
  std::string temporary = directory + "/.pelnix-net." + std::to_string(getpid()) + ".tmp";
  unlink(temporary.c_str());  // one that a killed run of this process number left
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    fault = Reason(temporary);
    return false;
  }
  bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  // close may change errno, so the reason for the failed write is kept across it.
  int err = errno;
  close(fd);
  if (!written) {
    errno = err;
    fault = Reason(temporary);
    unlink(temporary.c_str());
    return false;
  }
  for (uint32_t n = 0; n < 65536; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%08x.pkt", static_cast<unsigned>(seed + n));
    placed = directory + "/" + name;
    // link fails with EEXIST when the name is taken, where rename would replace the other file.
    // Only that failure moves on to the next number, which wraps from ffffffff to 00000000.
    if (link(temporary.c_str(), placed.c_str()) == 0) {
      unlink(temporary.c_str());
      SyncDirectory(directory);
      return true;
    }
    if (errno != EEXIST) break;
  }
  fault = errno == EEXIST ? directory + ": no free packet name" : Reason(placed);
  unlink(temporary.c_str());
  return false;
}

bool MoveAside(const std::string& path, std::string& moved, std::string& fault) {
  for (int n = 0; n < 1000; ++n) {
    moved = path;
    if (n != 0) moved.append(".").append(std::to_string(n));
    moved.append(".bad");
    if (link(path.c_str(), moved.c_str()) == 0) {
      // For a moment both names lead to the same file. If the old one cannot be removed, the new
      // one goes again, so the file is left only where it was.
      if (unlink(path.c_str()) != 0) {
        fault = Reason(path);
        unlink(moved.c_str());
        return false;
      }
      SyncDirectory(DirectoryOf(path));
      return true;
    }
    if (errno != EEXIST) break;
  }
  fault = Reason(moved);
  return false;
}

bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& fault) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; fstat then refuses whatever
  // is not a regular file, judging the very file that was opened.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    fault = Reason(path);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fault = path + ": is no ordinary file";
    return false;
  }
  bytes.clear();
  char piece[65536];
  for (;;) {
    ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fault = Reason(path);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(piece, static_cast<std::size_t>(n));
    // Checked while reading, so a file that grows meanwhile is caught too. Exactly `limit` bytes
    // pass. On failure `bytes` may hold a part of the file.
    if (bytes.size() > limit) {
      close(fd);
      fault = path + ": larger than " + std::to_string(limit) + " bytes";
      return false;
    }
  }
  close(fd);
  return true;
}
