// The call log: one line per call that got past start-up, so a sysop can
// tell who wrote what (the entries file holds only the lines). The record
// and its line live here for every program that logs calls; the file is
// written by platform/call_log_file.h. Fields, tab-separated: the local
// time with its UTC offset, the node, the connect speed (0 for a local
// call), the outcome, the caller's name and the entry (only when saved),
// the texts shown as the moderation tool shows them, with the upper half
// kept as it is (shown_text.h), so no tab or line end can come from them.
// An entry the net program imported from another board has the message's
// origin address in the node's place, speed 0 and the From name as caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/call_log_file.h"

enum class CallOutcome : uint8_t {
  kSaved,
  kNothing,
  kHungUp,
  kIdle,
  kTimeUp,
  kBreak,
  kFailed,
  kImported
};

// The word a log line gives an outcome ("failed" takes its code behind it).
const char* OutcomeName(CallOutcome outcome);

struct CallRecord {
  platform::LocalDateTime time;
  uint8_t node = 0;
  uint16_t speed = 0;
  CallOutcome outcome = CallOutcome::kBreak;
  uint16_t failedCode = 0;  // of kFailed
  std::string_view caller;  // "" when the board gave none
  std::string_view entry;   // of kSaved and kImported
  std::string_view origin;  // of kImported: the address logged as the node
};

// The log's name in the door's directory.
inline constexpr std::string_view kCallLogName = "pelnix.log";

// Where the log goes: the file PELNIX_LOG names, as it is, or else `usual`
// (pelnix.log in the door's directory); "" for none (PELNIX_LOG=none).
std::string CallLogPath(std::string_view usual);

// The most bytes of the caller's name that are logged.
constexpr std::size_t kMaxLoggedCaller = 36;

struct CallLogLine {
  static constexpr std::size_t kMaxBytes = 1280;
  std::array<char, kMaxBytes> bytes{};
  std::size_t length = 0;
  std::string_view View() const { return {bytes.data(), length}; }
};

// The record's line, with its LF.
CallLogLine FormatCallLogLine(const CallRecord& record);

// The ends of a call tell the log what ended it (the kit's hang-up, a file
// failure, the door's own end); the listener, once a program sets one, keeps
// the line that the run's end will write. Without one nothing happens.
void SetCallOutcomeListener(void (*listener)(CallOutcome outcome, uint16_t code,
                                             std::string_view entry));
void NoteCallOutcome(CallOutcome outcome, uint16_t code = 0, std::string_view entry = {});
