// What the door's end-to-end tests share: the bytes a run of the door
// shows, a door directory filled with the usual control, screen and entries
// files, and the check that an entries file holds only whole lines.
#pragma once

#include <string>
#include <vector>

#include "tests/door_session.h"

namespace e2e {

inline const std::string kClear = "\x1b[0m\x1b[2J";
// The field of the control file "10", "5", "40", "14".
inline const std::string kControl = "10\r\n5\r\n40\r\n14\r\n";
inline const std::string kField = "\x1b[5;10H\x1b[1;33;40m";
inline const std::string kSaving = "\x1b[16;30H\x1b[0;37;40mSaViNG youR PeLNiX";
inline const std::string kAborting = "\x1b[16;35H\x1b[0;37;40maBoRTiNG";
inline const std::string kFarewell = kClear +
                                     "\x1b[0;37;40mTHaNX FoR uSiNG PeLNiX V2.0 - CoDe By ZaNDoRiK"
                                     "\x1b[2;0H\x1b[0;37;40mReTuRNiNG To KoLVeRaN";
inline const std::string kHangUp = "\xfe BUMMER! User hanged up on ya \a";
inline const std::string kCarrierLost = "\xfe CARRIER LOST! \a";
// How the local screen ends when a lost carrier ends the run.
inline std::string LossEnding(const std::string& message) { return kClear + message + "\r\n"; }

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
