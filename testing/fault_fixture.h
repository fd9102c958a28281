// What the door's end-to-end tests share: the bytes a run of the door
// shows (door_screen_bytes.h), a door directory filled with the usual control, screen and entries
// files, and the check that an entries file holds only whole lines.
#pragma once

#include <string>
#include <vector>

#include "testing/door_screen_bytes.h"
#include "testing/door_session.h"

namespace e2e {

// The control file, the screen file and the entries file in the directory.
inline void FillDoorFiles(const DoorDirectory& dir, const std::string& screen,
                          const std::string& entries) {
  dir.Write("pelnix.ctl", kControl);
  dir.Write("pelnix.ans", screen);
  dir.Write("pelnix.dat", entries);
}

// The lines of an entries file; false when its last line has no CR LF (a
// torn write).
inline bool SplitEntries(const std::string& stored, std::vector<std::string>& lines) {
  lines.clear();
  for (std::size_t at = 0; at < stored.size();) {
    std::size_t end = stored.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines.push_back(stored.substr(at, end - at));
    at = end + 2;
  }
  return true;
}

}  // namespace e2e
