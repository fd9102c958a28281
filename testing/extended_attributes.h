// Extended attributes for the tests of replaced files: whether a file
// system keeps them, an access ACL's bytes as the kernel stores them in
// system.posix_acl_access (so no acl tool is needed), and one attribute's
// the attributes a file has now.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

namespace platform {

// The tags of an ACL's entries, in the order the kernel wants them.
enum AclTag : uint16_t {
  kAclUserObject = 0x01,
  kAclUser = 0x02,
  kAclGroupObject = 0x04,
  kAclGroup = 0x08,
  kAclMask = 0x10,
  kAclOther = 0x20,
};

struct AclEntry {
  AclTag tag;
  uint16_t permissions;      // 4 read, 2 write, 1 execute
  uint32_t id = 0xFFFFFFFF;  // the user or group of kAclUser and kAclGroup
};

// Version 2, then each entry as tag, permissions and id, little-endian.
inline std::string AclBytes(std::initializer_list<AclEntry> entries) {
  std::string bytes;
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const AclEntry& e : entries) {
    put(e.tag, 2);
    put(e.permissions, 2);
    put(e.id, 4);
  }
  return bytes;
}

inline bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// Every attribute the file has now, by name.
inline std::map<std::string, std::string> AttributesOf(const std::string& path) {
  std::map<std::string, std::string> attributes;
  std::string names(65536, '\0');
  ssize_t size = listxattr(path.c_str(), names.data(), names.size());
  names.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    std::string value(65536, '\0');
    ssize_t got = getxattr(path.c_str(), names.c_str() + at, value.data(), value.size());
    value.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    attributes[names.c_str() + at] = value;
  }
  return attributes;
}

// Whether files under the directory keep user attributes and ACLs: tried
// on a scratch file there, which is removed again; `why` says what not.
inline bool KeepsAttributes(const std::string& directory, std::string& why) {
  const std::string scratch = directory + "/.attributes-tried";
  int fd = open(scratch.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = std::string("cannot create a file to try attributes on: ") + std::strerror(errno);
    return false;
  }
  close(fd);
  bool kept = true;
  if (!SetAttribute(scratch, "user.tried", "x")) {
    why = std::string("the file system keeps no user attributes: ") + std::strerror(errno);
    kept = false;
  } else if (!SetAttribute(scratch, "system.posix_acl_access",
                           AclBytes({{kAclUserObject, 6}, {kAclGroupObject, 0}, {kAclOther, 0}}))) {
    why = std::string("the file system keeps no ACLs: ") + std::strerror(errno);
    kept = false;
  }
  unlink(scratch.c_str());
  return kept;
}

}  // namespace platform
