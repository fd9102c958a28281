// The directories and files the trial host works with: the door directory it
// serves, its work directory with one directory per node and an RA directory
// for the board's configuration record, and the programs it runs. Every
// path handed to the door is absolute and checked once at start-up against
// what the door can take: no blanks (its command line splits on them) and
// file names of at most 79 characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/codec/host_records.h"
#include "trialhost/host_failure.h"
#include "trialhost/host_options.h"

namespace trialhost {

using platform::kConfigRecordSize;
using platform::kExitInfoRecordSize;
inline constexpr uint16_t kConnectSpeed = 38400;

struct HostPaths {
  std::string doorDir;  // absolute, with its closing '/'
  std::string workDir;  // absolute, with its closing '/'
  std::string raDir;    // holds CONFIG.RA; the door's RA
  std::string doorProgram;
  std::string pickerProgram;
  std::string bridgeProgram;   // with --drop-file: started in place of the door
  std::string pickerLog;       // what the picker says, every run appended
  std::string recentTemplate;  // absolute; empty: no recent wall

  std::string NodeDir(uint8_t node) const;
  std::string ScreenLog(uint8_t node) const;  // the node's local screen
};

// Resolves the options into paths, makes the work and RA directories and
// writes CONFIG.RA (with --drop-file it checks the bridge instead, which
// writes the host files itself). Fails with kCannotStart; things a sysop
// should know but that do not stop the host go to warnings.
Failure PrepareHostPaths(const HostOptions& options, HostPaths& paths,
                         std::vector<std::string>& warnings);

// Makes the node's directory with a fresh EXITINFO.BBS for a remote call.
// Returns what went wrong for the host's log, or empty.
std::string WriteNodeFiles(const HostPaths& paths, uint8_t node);

}  // namespace trialhost
