// The drop file the trial host writes for each call when it stands in for a
// board that starts its doors through the bridge: DOOR32.SYS, DOOR.SYS or
// DORINFOn.DEF in the caller's node directory, with CR LF line ends and
// every line filled as a board fills it for a telnet caller. The lines the
// bridge reads carry the call (the line type and the socket's handle of
// DOOR32.SYS, the COM port of the other two, the speed, the node); the rest
// describe a made-up caller of the trial host, dated at the call, with an
// hour left on the board.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/tools/drop_kinds.h"

namespace trialhost {

struct DropCall {
  platform::DropKind kind = platform::DropKind::kDoor32;
  uint8_t node = 1;
  uint32_t speed = 38400;
  int handle = 0;          // DOOR32.SYS line 2: the caller's socket as the door inherits it
  std::string callerFrom;  // where the caller is, its address: the "calling from" line
  std::tm at{};            // the local time of the call
};

// The file's name for the node: DOOR32.SYS, DOOR.SYS or DORINFO<node>.DEF.
std::string DropFileName(platform::DropKind kind, uint8_t node);

std::string DropFileBytes(const DropCall& call);

// Writes the call's drop file into nodeDir (with its closing '/'), made
// when missing; returns its path, or "" with the reason in `problem`.
std::string WriteDropFile(const std::string& nodeDir, const DropCall& call, std::string& problem);

}  // namespace trialhost
