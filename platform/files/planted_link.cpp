// The planted-link rule of planted_link.h.
#include "platform/files/planted_link.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace platform {
namespace {

// The kernel gives up on a chain longer than this, and so does the open.
constexpr int kMaxLinks = 40;

// Cuts the text only: "/tmp/log" gives "/tmp", "/log" gives "/", and a bare "log" gives ".", which
// stat can take.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, hence
// both tests. The empty result makes the description show the number alone.
std::string UserName(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return {};
  }
  return found->pw_name;
}

}  // namespace

// In a root-owned directory of mode 1777, a link of user 1000 is followed by user 1000 but not by
// user 1001; with mode 0755 the link's owner does not matter.
bool MayFollowLink(uid_t linkOwner, uid_t directoryOwner, mode_t directoryMode, uid_t follower) {
  const bool othersMayWrite = (directoryMode & (S_IWGRP | S_IWOTH)) != 0;
  return !othersMayWrite || linkOwner == directoryOwner || linkOwner == follower;
}

// Checks each link of the chain in turn, since an acceptable first link can lead to a refused one.
// An empty result also covers a missing file and a failed lookup.
std::optional<PlantedLink> FindPlantedLink(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link;
    if (lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    const std::string directory = DirectoryOf(current);
    struct stat dir;
    if (stat(directory.c_str(), &dir) != 0) return std::nullopt;
    if (!MayFollowLink(link.st_uid, dir.st_uid, dir.st_mode, geteuid())) {
      return PlantedLink{current, link.st_uid};
    }
    char target[PATH_MAX];
    ssize_t n = readlink(current.c_str(), target, sizeof target);
    // readlink cuts a long target silently, so a full buffer may hold only part of it; it adds no
    // terminating zero either, hence the explicit length below.
    if (n < 0 || n == sizeof target) return std::nullopt;
    std::string next(target, static_cast<std::size_t>(n));
    // A relative target counts from the link's own directory: "b" read from "/var/log/a" becomes
    // "/var/log/b".
    current = next.starts_with('/') ? next : directory + "/" + next;
  }
  return std::nullopt;
}

std::string DescribePlantedLink(const PlantedLink& link) {
  std::string owner = "user " + std::to_string(link.owner);
  if (std::string name = UserName(link.owner); !name.empty()) owner += " (" + name + ")";
  return "the symbolic link " + link.path + " of " + owner +
         " lies in a directory that others may write, and is not followed";
}

}  // namespace platform
