// The bytes a run of the door shows, as the door's tests expect them on
// the caller's line and the local screen: the start-up's messages, the
// clear-screen, the entry field of the usual control file, the saving and
// aborting messages, the farewell and the two messages of a lost caller
// with the screen they end. Shared by the unit tests of the kit and of the
// main flow and by the end-to-end tests.
#pragma once

#include <string>

namespace e2e {

// The start-up's messages on the local screen.
inline const std::string kUsage =
    "\xfe No parameter supplied or incorrect parameter\r\n"
    "\xfe Startup as menu type 7 : PROGRAMNAME.EXE *N *P\r\n"
    "\xfe                          PROGRAMNAME.EXE <Nodenr> <Comport>\r\n"
    "\r\n";
inline const std::string kConfigFailed = "\xfe Error while reading CONFIG.RA, halting \r\n";
inline const std::string kFossilFailed = "\xfe Error during fossil installationfossildriver\r\n";
inline const std::string kExitInfoFailed = "\xfe Error while reading EXITINFO.BBS, Halting \r\n";

// The main flow's screens.
inline const std::string kClear = "\x1b[0m\x1b[2J\x1b[H";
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

}  // namespace e2e
