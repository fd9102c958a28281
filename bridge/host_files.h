// The host files the door reads for a call, CONFIG.RA and EXITINFO.BBS,
// written by the bridge into the call's own directory beside the drop file
// (call_directory.h), which a later call removes once this one has ended. A
// symlink, something other than a directory or another user's directory in
// its place is refused, never followed. Each file is written under a
// temporary name and renamed into place, so the door never reads a
// half-written record.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bridge/bridge_failure.h"
#include "platform/codec/host_records.h"

namespace bridge {

using platform::kConfigRecordSize;
using platform::kExitInfoRecordSize;

// EXITINFO.BBS: the connect speed in the first word, low byte first, the
// rest zero.
std::string ExitInfoRecord(uint16_t connectSpeed);
// CONFIG.RA: zeros, since the door looks at nothing inside it.
std::string ConfigRecord();

struct HostFiles {
  std::string raDir;        // the door's RA, with its closing '/'
  std::string exitInfoDir;  // the door's third parameter, likewise
  int lockFd = -1;          // the call's held lock, open for the door; -1 without a call directory
  Failure failure;
};

// The directories of the call's two host files: the sysop's where given
// (raDir, exitInfoDir not empty), else the call directory of this process
// (self) in dropDir ("" or a prefix ending in '/'), holding the files the
// sysop did not name. A call directory the door could not take by its path
// is refused with ExitCode::kUsage, one that cannot be made or used with
// ExitCode::kHostFiles.
HostFiles PrepareHostFiles(const std::string& dropDir, uint8_t node, pid_t self,
                           uint16_t connectSpeed, const std::string& raDir,
                           const std::string& exitInfoDir);

}  // namespace bridge
