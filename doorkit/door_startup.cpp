// The door's start-up, in its fixed order: command line and usage test, the
// host's configuration record, the port at the driver, then the record the
// host wrote for this call. Every message goes to the local console only;
// nothing reaches the caller's line before start-up is done.
#include "doorkit/door_startup.h"

#include "common/console_message.h"
#include "common/io_error.h"
#include "common/params.h"
#include "common/text_to_number.h"
#include "doorkit/door_state.h"
#include "doorkit/record_file.h"
#include "doorkit/remote.h"
#include "platform/seam/platform.h"

namespace {

constexpr uint16_t kFossilAnswer = 0x1954;

constexpr const char* kUsageText[] = {
    "\xFE No parameter supplied or incorrect parameter",
    "\xFE Startup as menu type 7 : PROGRAMNAME.EXE *N *P",
    "\xFE                          PROGRAMNAME.EXE <Nodenr> <Comport>",
    "",
};
constexpr const char* kConfigFailed = "\xFE Error while reading CONFIG.RA, halting ";
constexpr const char* kFossilFailed = "\xFE Error during fossil installationfossildriver";
constexpr const char* kExitInfoFailed = "\xFE Error while reading EXITINFO.BBS, Halting ";

// Opens the host file, unchecked; a refusal ends the run with the message,
// and the platform says on standard error which path failed and why, with
// the note behind it.
void OpenHostFile(RecordFile& file, const ShortText& name, std::size_t recordSize,
                  const char* failure, const ShortText& note) {
  AssignRecordFile(file, name, recordSize);
  OpenRecordFile(file);
  uint16_t code = TakeIoError();
  if (code != 0) HaltWithMessage(failure, code, note.View());
}

// Whether RA named the host directory, for the report of a failed open.
ShortText RaNote() {
  std::string_view ra = platform::EnvironmentValue("RA");
  if (ra.empty()) return "RA is not set";
  return ShortText("RA is ") + ShortText(ra);
}

// A short file ends the run with 100, a refused read or close with its code.
void ReadHostFile(RecordFile& file, uint8_t* record) {
  ReadRecord(file, record);
  CheckIo();
  CloseRecordFile(file);
  CheckIo();
}

}  // namespace

void DoorStartup() {
  DoorState.NodeNumber = static_cast<uint8_t>(TextToNumber(ParamText(1)).value);
  NumberResult port = TextToNumber(ParamText(2));
  DoorState.ComPort = static_cast<uint16_t>(port.value);
  DoorState.ParseCode = port.errorPosition;

  if (ParamCount() == 0 || DoorState.ParseCode != 0 || DoorState.NodeNumber == 0) {
    for (const char* line : kUsageText) WriteConsoleLine(line);
    HaltProgram(0);
  }

  DoorState.RaDir = platform::EnvironmentValue("RA");
  if (DoorState.RaDir.Empty() || DoorState.RaDir[DoorState.RaDir.Length() - 1] != '\\') {
    DoorState.RaDir.Append('\\');
  }
  OpenHostFile(DoorState.ConfigFile, DoorState.RaDir + "CONFIG.RA", kConfigRecordSize,
               kConfigFailed, RaNote());
  ReadHostFile(DoorState.ConfigFile, DoorState.ConfigRecord);

  // Parameter 2 counts ports from 1, the driver from 0; 0 wraps to 65535.
  --DoorState.ComPort;
  if (OpenRemotePort() != kFossilAnswer) HaltWithMessage(kFossilFailed);

  DoorState.ExitInfoDir = ParamText(3);
  OpenHostFile(DoorState.ExitInfoFile, DoorState.ExitInfoDir + "EXITINFO.BBS", kExitInfoRecordSize,
               kExitInfoFailed, "");
  ReadHostFile(DoorState.ExitInfoFile, DoorState.ExitInfoRecord);

  DoorState.ConnectSpeed =
      static_cast<uint16_t>(DoorState.ExitInfoRecord[0] | DoorState.ExitInfoRecord[1] << 8);
  DoorState.LocalMode = DoorState.ConnectSpeed == 0;
  platform::ThePlatform().line->NoteConnectSpeed(DoorState.ComPort, DoorState.ConnectSpeed);
  // In a local call nobody is left to type once the keyboard's input ends.
  platform::ThePlatform().keyboard->SetEndOfInputEndsRun(DoorState.LocalMode);
}
