// The drop files a board writes for its door, as the bridge that reads them
// and the trial host that writes them both name them: the three kinds, the
// name --type gives each, and the directory of its own, one a call, that the
// bridge keeps the door's host files in beside the drop file. Both programs
// take these from here, so the trial host never needs the bridge's code.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class DropKind : uint8_t { kDoor32, kDoorSys, kDorInfo };

// The kind that --type names: door32, doorsys or dorinfo.
std::optional<DropKind> KindFromTypeName(std::string_view typeName);

// What every call directory's name starts with.
inline constexpr std::string_view kCallDirPrefix = "pelnix-bridge-";
// The name of the call directory of that node and process:
// pelnix-bridge-<node>.<pid>.
std::string CallDirName(uint8_t node, pid_t pid);
// The longest name a call directory can have (node 255, a process number of
// seven digits), for the limit on the path in front of it.
std::string LongestCallDirName();

}  // namespace platform
