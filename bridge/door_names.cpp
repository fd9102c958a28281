// The door's limits on the paths it is given; see door_names.h.
#include "bridge/door_names.h"

#include <algorithm>
#include <cstdint>

namespace bridge {

// Checks a directory and a file name against the door's limits, and closes a directory so that a
// file name can follow it directly.
std::string DoorNameProblem(std::string_view dir, std::string_view file) {
  // Without the cast, bytes from 128 up would be negative where char is signed, and so be refused
  // as control characters.
  if (std::any_of(dir.begin(), dir.end(), [](char c) { return static_cast<uint8_t>(c) <= 32; })) {
    return "the door cannot take the directory " + std::string(dir) +
           ": it holds a blank or a control character";
  }
  if (dir.size() + file.size() > kDoorNameLimit) {
    return "the door cannot take " + std::string(dir) + std::string(file) + ": longer than " +
           std::to_string(kDoorNameLimit) + " characters";
  }
  return {};
}

std::string WithClosingSlash(std::string_view dir) {
  std::string closed(dir);
  // An empty directory must not become "/", which would be the root.
  if (!closed.empty() && closed.back() != '/' && closed.back() != '\\') closed += '/';
  return closed;
}

}  // namespace bridge
