// The point's outbound of point_outbound.h.
#include "net/point_outbound.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Net 99 and node 2 give "00630002.pnt".
std::string PointDirectoryName(const FtnAddress& point) {
  char name[16];
  std::snprintf(name, sizeof name, "%04x%04x.pnt", point.net, point.node);
  return name;
}

std::string PointFileStem(const FtnAddress& point) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x", point.point);
  return name;
}

namespace {

// A directory that cannot be opened gives an empty list, just as one without matches would for the
// callers. Sorting makes their result independent of the order in which readdir gives the names.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string FindPointDirectory(const std::string& outbound, const FtnAddress& point) {
  std::string wanted = PointDirectoryName(point);
  for (const std::string& name : Names(outbound)) {
    // When two names differ only in case, the first in sorted order is taken.
    if (strcasecmp(name.c_str(), wanted.c_str()) == 0) return outbound + "/" + name;
  }
  return {};
}

std::vector<PointMail> PointPackets(const std::string& directory, const FtnAddress& point) {
  std::string stem = PointFileStem(point);
  std::vector<PointMail> packets;
  for (const std::string& name : Names(directory)) {
    // The name must be the stem and exactly four more characters, so "00000001.out.bad" is passed
    // over for point 1.
    if (name.size() != stem.size() + 4 ||
        strncasecmp(name.c_str(), stem.c_str(), stem.size()) != 0) {
      continue;
    }
    std::string flavour = name.substr(stem.size());
    for (const char* f : {".out", ".cut", ".hut", ".dut"}) {
      if (strcasecmp(flavour.c_str(), f) == 0) packets.push_back({directory + "/" + name, false});
    }
    for (const char* f : {".flo", ".clo", ".hlo", ".dlo", ".ilo"}) {
      if (strcasecmp(flavour.c_str(), f) == 0) packets.push_back({directory + "/" + name, true});
    }
  }
  return packets;
}

// path_ is set only once Take has made the flag, so an object that failed to take it never removes
// another's.
BusyFlag::~BusyFlag() {
  if (!path_.empty()) unlink(path_.c_str());
}

namespace {

// The pid a flag holds when it holds nothing else; 0 otherwise.
pid_t FlagPid(int fd) {
  char text[32];
  ssize_t got = read(fd, text, sizeof text - 1);
  if (got <= 0) return 0;
  text[got] = '\0';
  char* end = nullptr;
  long pid = std::strtol(text, &end, 10);
  while (*end == ' ' || *end == '\r' || *end == '\n') ++end;
  // "1234" with a line end gives 1234; "1234 host", an empty text or a negative number gives 0,
  // and the flag is then judged by its age alone.
  return pid > 0 && *end == '\0' && end != text ? static_cast<pid_t>(pid) : 0;
}

// Removes the flag at `path` when it is stale; true when it went. The flag
// is removed only while the name still leads to the file that was judged,
// so a flag that another run has just made in its place stays.
bool RemoveStaleFlag(const std::string& path, std::time_t now) {
  // With O_NOFOLLOW a symbolic link fails to open, and Take then counts the flag as held.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat judged {};
  bool stale = fstat(fd, &judged) == 0 && S_ISREG(judged.st_mode);
  // From kBusyFlagStale on, age alone decides. For a younger flag, signal 0 sends nothing and only
  // asks whether the process exists; a failure other than ESRCH, such as EPERM for another user's
  // process, leaves the flag in force.
  if (stale && now - judged.st_mtime < kBusyFlagStale) {
    pid_t pid = FlagPid(fd);
    stale = pid != 0 && kill(pid, 0) != 0 && errno == ESRCH;
  }
  close(fd);
  struct stat current {};
  if (!stale || lstat(path.c_str(), &current) != 0 || current.st_ino != judged.st_ino ||
      current.st_dev != judged.st_dev) {
    return false;
  }
  return unlink(path.c_str()) == 0;
}

}  // namespace

bool BusyFlag::Take(const std::string& directory, const FtnAddress& point, std::time_t now,
                    bool& busy, std::string& stale, std::string& fault) {
  busy = false;
  stale.clear();
  std::string stem = PointFileStem(point);
  for (const std::string& name : Names(directory)) {
    // Flags spelt in any case are looked for here, because on a disk that tells case apart the
    // O_EXCL below would only notice the lower-case spelling.
    if (strcasecmp(name.c_str(), (stem + ".bsy").c_str()) != 0) continue;
    std::string held = directory + "/" + name;
    if (!RemoveStaleFlag(held, now)) {
      busy = true;
      return false;
    }
    stale = held;
  }
  std::string path = directory + "/" + stem + ".bsy";
  // O_EXCL makes the test and the creation one step: of two runs that get this far together, one
  // makes the flag and the other gets EEXIST and reports busy.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    busy = errno == EEXIST;
    if (!busy) fault = path + ": " + std::strerror(errno);
    return false;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  ssize_t wrote = write(fd, pid.data(), pid.size());
  (void)wrote;  // the name is the flag; the pid only tells a later run whether it is stale
  close(fd);
  // From here on the destructor removes the flag.
  path_ = path;
  return true;
}
