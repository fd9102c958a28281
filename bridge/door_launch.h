// The door started for a call: its command line (node, port, the directory of
// EXITINFO.BBS, the door directory) and the environment it needs (RA, the
// FOSSIL_COM<port> of its line, the caller's name for the call log, for a
// caller on the local console the console's CP437 left as it is, the idle
// limit of --idle and the caller's time left), then exec, so that the board's
// signals, descriptors and the door's exit code pass between the two unchanged.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bridge/bridge_failure.h"
#include "bridge/call_plan.h"

namespace bridge {

struct DoorLaunch {
  std::string program;
  std::vector<std::string> args;                                 // after the program's name
  std::vector<std::pair<std::string, std::string>> environment;  // set, replacing
};

DoorLaunch LaunchFor(const CallPlan& plan, const std::string& program, const std::string& raDir,
                     const std::string& exitInfoDir, const std::string& doorDir);

// The door program: the one given, else door or pelnix-door beside the
// bridge; "" with the reason in `failure` when there is none to run.
std::string FindDoor(const std::string& given, Failure& failure);

// Replaces the bridge with the door; returns only when that failed.
Failure ExecDoor(const DoorLaunch& launch);

}  // namespace bridge
