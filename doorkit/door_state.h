// DoorState: the door kit's state for the whole run, zero at program start
// and filled by DoorStartup.
#pragma once

#include <cstdint>

#include "common/short_text.h"
#include "doorkit/record_file.h"
#include "platform/codec/host_records.h"

using platform::kConfigRecordSize;
using platform::kExitInfoRecordSize;

// Why the last EditLine ended.
enum class EditEndCause : uint8_t {
  kKey,     // Enter or Escape; EditEndKey says which
  kIdle,    // no byte came from either side for IdleLimitMs
  kTimeUp,  // the caller's time ran out at TimeUpAtMs
};

struct DoorStateRecord {
  uint16_t ParseCode = 0;  // error position of parameter 2's conversion
  bool LocalMode = false;  // no remote caller: a local call, or the carrier is gone
  uint16_t ComPort = 0;    // 1-based parameter until CONFIG.RA is read, then 0-based
  uint8_t EditEndKey = 0;  // key that ended the last EditLine
  // The last ReadKeyCode came from an ESC sequence or an extended pair, not
  // from a byte typed as it is.
  bool KeyTranslated = false;
  EditEndCause EditEndedBy = EditEndCause::kKey;
  // The entry field's limits on the monotonic clock, 0 for none: how long it
  // waits after the last byte taken, and when the caller's time is up.
  uint64_t IdleLimitMs = 0;
  uint64_t TimeUpAtMs = 0;
  ShortText RaDir;         // host directory, always ending in a backslash
  uint8_t NodeNumber = 0;  // 1 to 255 after start-up
  uint8_t ConfigRecord[kConfigRecordSize] = {};
  uint8_t ExitInfoRecord[kExitInfoRecordSize] = {};
  RecordFile ExitInfoFile;
  RecordFile ConfigFile;
  uint16_t ConnectSpeed = 0;  // 0 for a local call
  ShortText ExitInfoDir;      // parameter 3, unchanged
};

extern DoorStateRecord DoorState;
