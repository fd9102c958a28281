// The host files the door reads for a call, CONFIG.RA and EXITINFO.BBS,
// written by the bridge into a directory of its own beside the drop file:
// pelnix-bridge-<node>/ in the node's directory, private to the user (0700)
// and rewritten at every call, so one directory per node is all that stays
// behind. A symlink, something other than a directory or another user's
// directory in its place is refused, never followed. Each file is written
// under a temporary name and renamed over the old one, so the door never
// reads a half-written record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/bridge_failure.h"
#include "platform/host_records.h"

namespace bridge {

using platform::kConfigRecordSize;
using platform::kExitInfoRecordSize;

// EXITINFO.BBS: the connect speed in the first word, low byte first, the
// rest zero.
std::string ExitInfoRecord(uint16_t connectSpeed);
// CONFIG.RA: zeros, since the door looks at nothing inside it.
std::string ConfigRecord();

// The private directory's name in the node's directory.
std::string PrivateDirName(uint8_t node);

struct HostFiles {
  std::string raDir;        // the door's RA, with its closing '/'
  std::string exitInfoDir;  // the door's third parameter, likewise
  Failure failure;
};

// The directories of the call's two host files: the sysop's where given
// (raDir, exitInfoDir not empty), else the private directory in dropDir (""
// or a prefix ending in '/'), made when missing and holding the files the
// sysop did not name, freshly written.
HostFiles PrepareHostFiles(const std::string& dropDir, uint8_t node, uint16_t connectSpeed,
                           const std::string& raDir, const std::string& exitInfoDir);

}  // namespace bridge
