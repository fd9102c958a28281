// StartCallLog of call_log_start.h, and the outcome listener that keeps the
// prepared line up to date.
#include "door/call_log_start.h"

#include <string>
#include <string_view>

#include "common/call_log.h"
#include "common/params.h"
#include "doorkit/door_state.h"
#include "platform/files/call_log_file.h"
#include "platform/files/posix_files.h"
#include "platform/seam/platform.h"

namespace {

CallRecord Record;
std::string CallerName;
std::string SavedEntry;

void Prepare() { platform::PrepareCallLogLine(FormatCallLogLine(Record).View()); }

// A saved entry stays logged when the caller hangs up or the board ends the
// door during the farewell; a failure still replaces it.
void OnCallOutcome(CallOutcome outcome, uint16_t code, std::string_view entry) {
  if (Record.outcome == CallOutcome::kSaved && outcome != CallOutcome::kFailed) return;
  Record.outcome = outcome;
  Record.failedCode = code;
  SavedEntry.assign(entry);
  Record.entry = SavedEntry;
  Prepare();
}

// pelnix.log beside the door's other files, found as they are.
std::string DoorDirectoryLog() {
  ShortText dosName = ParamText(4) + ShortText(kCallLogName);
  platform::HostPath host = platform::ToHostPath(dosName.View());
  return host.code == 0 ? host.path : std::string(dosName.View());
}

}  // namespace

void StartCallLog() {
  std::string path = CallLogPath(DoorDirectoryLog());
  if (path.empty() || !platform::OpenCallLog(path)) return;
  CallerName.assign(platform::EnvironmentValue("PELNIX_CALLER"));
  Record.time = platform::LocalDateTimeNow();
  Record.node = DoorState.NodeNumber;
  Record.speed = DoorState.ConnectSpeed;
  Record.caller = CallerName;
  Record.outcome = CallOutcome::kBreak;
  Prepare();
  SetCallOutcomeListener(OnCallOutcome);
}
