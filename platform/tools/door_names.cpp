// The door's limits on the paths it is given; see door_names.h.
#include "platform/tools/door_names.h"

#include <algorithm>
#include <cstdint>

#include "platform/codec/dos_name.h"

namespace platform {

std::string DoorNameProblem(std::string_view dir, std::string_view file) {
  if (std::any_of(dir.begin(), dir.end(), [](char c) { return static_cast<uint8_t>(c) <= 32; })) {
    return "the door cannot take the directory " + std::string(dir) +
           ": it holds a blank or a control character";
  }
  // The door takes a backslash for a separator, so it would open another
  // path than the one meant (x/back\slash/ is x/back/slash/ to it).
  if (dir.find('\\') != std::string_view::npos) {
    return "the door cannot take the directory " + std::string(dir) +
           ": it holds a \\, which the door reads as a /";
  }
  if (dir.size() + file.size() > DosName::kMaxLength) {
    return "the door cannot take " + std::string(dir) + std::string(file) + ": longer than " +
           std::to_string(DosName::kMaxLength) + " characters";
  }
  return {};
}

std::string WithClosingSlash(std::string_view dir) {
  std::string closed(dir);
  if (!closed.empty() && closed.back() != '/') closed += '/';
  return closed;
}

}  // namespace platform
