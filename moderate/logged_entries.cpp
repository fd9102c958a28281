// LoggedEntries of logged_entries.h.
#include "moderate/logged_entries.h"

#include "common/short_text.h"
#include "common/shown_text.h"
#include "common/whole_file.h"
#include "moderate/call_log_reading.h"

namespace moderate {

// Add gathers entries until a chunk is full, and Finish handles the remainder. Both go through
// ShowChunk, which rereads the log from its start, fills the rings in calls_, then shows entries_
// in the order they came and empties both. A failed log read returns before anything of that chunk
// is shown.
Failure LoggedEntries::Add(const StreamedEntry& entry) {
  entries_.push_back(entry);
  if (entry.Length() <= ShortText::kMaxLength) {
    calls_.try_emplace(ShownText(entry.head, ShownAs::kUpperAsIs));
  }
  return entries_.size() < kChunk ? Failure{} : ShowChunk();
}

Failure LoggedEntries::Finish() { return entries_.empty() ? Failure{} : ShowChunk(); }

Failure LoggedEntries::ShowChunk() {
  if (uint16_t code = files_.Seek(log_, 0); code != 0) {
    return Fail(ExitCode::kFileFailure, logPath_ + ": cannot read it: " + CodeMeaning(code));
  }
  CallLogReader reader(files_, log_);
  std::string_view line;
  LoggedCall call;
  while (reader.Next(line, call)) {
    auto found = calls_.find(std::string(call.entry));
    if (found == calls_.end()) continue;
    Calls& calls = found->second;
    // seen counts on past three, so the fourth line, at seen 3, overwrites slot 0, the oldest.
    calls.lines[calls.seen++ % calls.lines.size()].assign(line);
  }
  if (reader.code() != 0) {
    return Fail(ExitCode::kFileFailure,
                logPath_ + ": cannot read it: " + CodeMeaning(reader.code()));
  }
  for (const StreamedEntry& entry : entries_) {
    shown_.Show(entry);
    if (entry.Length() > ShortText::kMaxLength) continue;
    const Calls& calls = calls_.at(ShownText(entry.head, ShownAs::kUpperAsIs));
    const uint64_t kept = calls.lines.size();
    // With seen 5, i runs 2, 3, 4 and reads slots 2, 0, 1, oldest kept line first.
    for (uint64_t i = calls.seen > kept ? calls.seen - kept : 0; i < calls.seen; ++i) {
      // Each kept line parsed once already, so it parses again.
      shown_.ShowCall(*ParseCallLogLine(calls.lines[i % kept]));
    }
  }
  entries_.clear();
  calls_.clear();
  return {};
}

}  // namespace moderate
