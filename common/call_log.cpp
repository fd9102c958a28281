// FormatCallLogLine, CallLogPath and the outcome notes of call_log.h.
#include "common/call_log.h"

#include <algorithm>
#include <cstdio>

#include "common/shown_text.h"
#include "platform/seam/platform.h"

namespace {

// Builds the tab-separated line of a call record, chooses the log's path and hands call outcomes
// to one listener. FormatCallLogLine fills a fixed buffer through LineWriter, which appends the
// fields in order and keeps the running length. The listener is a single pointer shared by the
// whole program; an outcome noted before it is set is dropped, not kept for later.
void (*OutcomeListener)(CallOutcome, uint16_t, std::string_view) = nullptr;

struct LineWriter {
  CallLogLine& line;
  void Add(std::string_view text) {
    // The length never passes kMaxBytes, so the subtraction cannot wrap; text beyond the room left
    // is cut.
    std::size_t n = std::min(text.size(), CallLogLine::kMaxBytes - line.length);
    std::copy_n(text.data(), n, line.bytes.data() + line.length);
    line.length += n;
  }
  void Number(long value) {
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%ld", value);
    Add({digits, static_cast<std::size_t>(n)});
  }
  void Shown(std::string_view text) {
    char one[kMaxShownBytes];
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    for (char c : text) Add({one, ShownByte(static_cast<uint8_t>(c), ShownAs::kUpperAsIs, one)});
  }
};

}  // namespace

const char* OutcomeName(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::kSaved:
      return "saved";
    case CallOutcome::kNothing:
      return "nothing";
    case CallOutcome::kHungUp:
      return "hung-up";
    case CallOutcome::kIdle:
      return "idle";
    case CallOutcome::kTimeUp:
      return "time-up";
    case CallOutcome::kBreak:
      return "break";
    case CallOutcome::kImported:
      return "imported";
    case CallOutcome::kFailed:
      break;
  }
  return "failed";
}

CallLogLine FormatCallLogLine(const CallRecord& record) {
  CallLogLine line;
  LineWriter out{line};
  const platform::LocalDateTime& t = record.time;
  // The sign is printed apart from the digits: -210 becomes 210, and 210 / 60 and 210 % 60 give
  // -03:30.
  const int offset = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
  char time[40];
  int n = std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.year,
                        t.month, t.day, t.hour, t.minute, t.second,
                        t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  out.Add({time, static_cast<std::size_t>(n)});
  out.Add("\t");
  if (record.outcome == CallOutcome::kImported) {
    out.Shown(record.origin);
  } else {
    out.Number(record.node);
  }
  out.Add("\t");
  out.Number(record.speed);
  out.Add("\t");
  out.Add(OutcomeName(record.outcome));
  if (record.outcome == CallOutcome::kFailed) {
    // The widest code, 65535, takes a space, five digits and the NUL: 7 bytes.
    char code[8];
    n = std::snprintf(code, sizeof code, " %03u", static_cast<unsigned>(record.failedCode));
    out.Add({code, static_cast<std::size_t>(n)});
  }
  out.Add("\t");
  // The cut counts raw bytes, so 36 of them can take 144 in the line.
  out.Shown(record.caller.substr(0, kMaxLoggedCaller));
  out.Add("\t");
  // Other outcomes leave this field empty, but its tab is already out, so the number of fields
  // stays the same.
  if (record.outcome == CallOutcome::kSaved || record.outcome == CallOutcome::kImported) {
    out.Shown(record.entry);
  }
  out.Add("\n");
  return line;
}

std::string CallLogPath(std::string_view usual) {
  std::string_view named = platform::EnvironmentValue("PELNIX_LOG");
  if (named == "none") return {};
  return std::string(named.empty() ? usual : named);
}

void SetCallOutcomeListener(void (*listener)(CallOutcome, uint16_t, std::string_view)) {
  OutcomeListener = listener;
}

void NoteCallOutcome(CallOutcome outcome, uint16_t code, std::string_view entry) {
  // The entry is passed on as a view, so a listener that keeps it must copy it unless the bytes
  // outlive the call.
  if (OutcomeListener != nullptr) OutcomeListener(outcome, code, entry);
}
