// The point's outbound of point_outbound.h.
#include "net/point_outbound.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    if (strcasecmp(name.c_str(), wanted.c_str()) == 0) return outbound + "/" + name;
  }
  return {};
}

std::vector<PointMail> PointPackets(const std::string& directory, const FtnAddress& point) {
  std::string stem = PointFileStem(point);
  std::vector<PointMail> packets;
  for (const std::string& name : Names(directory)) {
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

BusyFlag::~BusyFlag() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool BusyFlag::Take(const std::string& directory, const FtnAddress& point, bool& busy,
                    std::string& fault) {
  busy = false;
  std::string stem = PointFileStem(point);
  for (const std::string& name : Names(directory)) {
    if (strcasecmp(name.c_str(), (stem + ".bsy").c_str()) == 0) {
      busy = true;
      return false;
    }
  }
  std::string path = directory + "/" + stem + ".bsy";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    busy = errno == EEXIST;
    if (!busy) fault = path + ": " + std::strerror(errno);
    return false;
  }
  std::string pid = std::to_string(getpid()) + "\n";
  ssize_t wrote = write(fd, pid.data(), pid.size());
  (void)wrote;  // the flag is its name; the number only helps a sysop
  close(fd);
  path_ = path;
  return true;
}
