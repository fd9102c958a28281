// How the trial host starts the door for a caller, in each way it can hand
// the caller over: as now, the door itself with the host files, the caller's
// socket as its telnet line; or, as a board that writes a drop file, the
// bridge (which becomes the door) with the handover the options name. Says
// which of the door's descriptors are the caller and whether the host
// relays between the two. Pure, so every way is tested without a process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/tools/child_process.h"
#include "trialhost/caller_relay.h"
#include "trialhost/host_options.h"
#include "trialhost/host_paths.h"

namespace trialhost {

// Where a board leaves its caller's socket for the door.
inline constexpr int kLineDescriptor = 3;

// The relay the call needs, or none when the door takes the caller's socket
// as it is: no translation, and the socket as its line or its standard
// input and output. A door that connects to the host is always relayed.
std::optional<RelayMode> RelayFor(const HostOptions& options);

// The door's descriptors that carry the caller: its line, or its standard
// input and output; none when the door connects to the host.
std::vector<int> CallerDescriptors(const HostOptions& options);

// The door's standard output is the caller (--handover stdio), not the
// node's screen log.
bool DoorConsoleIsCaller(const HostOptions& options);

// The door connects to a port of the host's for its caller (--handover
// connect).
bool DoorConnectsToHost(const HostOptions& options);

struct DoorCall {
  std::string dropFile;      // with --drop-file: this call's drop file
  uint16_t connectPort = 0;  // with --handover connect: the port the door connects to
};

// The program, command line, environment and directory of the door for a
// caller on node; the descriptors are the loop's to add.
platform::ChildPlan DoorPlan(const HostPaths& paths, const HostOptions& options, uint8_t node,
                             const DoorCall& call);

// This process's environment without the variables a board sets for its
// door (RA and the line variables FOSSIL_COM...), plus the given ones.
std::vector<std::string> DoorEnvironment(const std::vector<std::string>& add);

}  // namespace trialhost
