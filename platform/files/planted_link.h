// Symbolic links that another user may have planted. In a directory that
// users other than its owner may write (world- or group-writable, sticky or
// not), anyone can put a link under the name of a file that a program is
// about to write, and a program running as root would then write wherever
// the link leads. Such a link is followed only when its owner is the
// directory's owner or the user the program runs as, the rule the kernel
// applies in sticky world-writable directories; the link a sysop made
// himself keeps working. Every program checks a file it opens for writing
// with FindPlantedLink before the open.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

// Whether a program running as `follower` may follow a symbolic link owned
// by `linkOwner` that lies in a directory owned by `directoryOwner` with the
// mode `directoryMode`.
bool MayFollowLink(uid_t linkOwner, uid_t directoryOwner, mode_t directoryMode, uid_t follower);

struct PlantedLink {
  std::string path;  // the link itself, as reached from the path given
  uid_t owner = 0;
};

// The first link, along the chain of links the path's last component leads
// through (a link to a link, and so on), that this process may not follow;
// none where every link may be followed or the path is no link. What cannot
// be looked at is left to the open, which reports it.
std::optional<PlantedLink> FindPlantedLink(const std::string& path);

// "the symbolic link PATH of user UID (NAME) lies in a directory that others
// may write, and is not followed", for the line on standard error.
std::string DescribePlantedLink(const PlantedLink& link);

}  // namespace platform
