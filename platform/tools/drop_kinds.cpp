// The drop-file kinds' names and the call directories' names; see
// drop_kinds.h.
#include "platform/tools/drop_kinds.h"

namespace platform {
namespace {

// The largest process number Linux hands out (pid_max is at most 2^22).
constexpr pid_t kLargestPid = 4194303;

}  // namespace

std::optional<DropKind> KindFromTypeName(std::string_view typeName) {
  if (typeName == "door32") return DropKind::kDoor32;
  if (typeName == "doorsys") return DropKind::kDoorSys;
  if (typeName == "dorinfo") return DropKind::kDorInfo;
  return std::nullopt;
}

std::string CallDirName(uint8_t node, pid_t pid) {
  return std::string(kCallDirPrefix) + std::to_string(node) + "." + std::to_string(pid);
}

std::string LongestCallDirName() { return CallDirName(255, kLargestPid); }

}  // namespace platform
