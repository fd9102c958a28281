// ParseCallLogLine, LoggedText and CallLogReader of call_log_reading.h.
#include "moderate/call_log_reading.h"

#include <array>
#include <cstring>

#include "common/call_log.h"

namespace moderate {

namespace {

// Turns the log's raw bytes back into checked records. Next pulls pieces in through Fill, gathers
// them in line_ up to an LF and passes the line to ParseCallLogLine, which splits it at the tabs
// and tests the fields. The views in a LoggedCall point into the parsed line, so a record from
// Next holds only while line_ is unchanged. Next returns false for a failed read as for the end of
// the log; code() tells them apart.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// "2026-12-25T13:00:50+01:00": every 'd' a digit, the rest as it stands.
bool IsLoggedTime(std::string_view time) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd+dd:dd";
  if (time.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char want = kShape[i];
    const char c = time[i];
    // A '+' in the shape takes either sign. Only the form is tested, not the ranges: a month of 99
    // fits.
    const bool fits = want == 'd' ? IsDigit(c) : want == '+' ? c == '+' || c == '-' : c == want;
    if (!fits) return false;
  }
  return true;
}

// The outcomes a log line may give; true in `withEntry` for those that log
// the entry.
bool IsOutcome(std::string_view outcome, bool& withEntry) {
  withEntry =
      outcome == OutcomeName(CallOutcome::kSaved) || outcome == OutcomeName(CallOutcome::kImported);
  if (withEntry) return true;
  for (CallOutcome known : {CallOutcome::kNothing, CallOutcome::kHungUp, CallOutcome::kIdle,
                            CallOutcome::kTimeUp, CallOutcome::kBreak}) {
    if (outcome == OutcomeName(known)) return true;
  }
  // "failed" and the three digits of its code.
  const std::string_view failed = OutcomeName(CallOutcome::kFailed);
  // "failed 002" is 6 + 4 characters: the name, a blank and three digits.
  return outcome.size() == failed.size() + 4 && outcome.starts_with(failed) &&
         outcome[failed.size()] == ' ' && AllDigits(outcome.substr(failed.size() + 1));
}

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> LoggedText(std::string_view field) {
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<uint8_t>(field[i]);
    if (c < 32 || c == 127) return std::nullopt;
    if (c != '\\') {
      bytes += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (i + 3 < field.size() && field[i + 1] == 'x' && HexDigit(field[i + 2]) >= 0 &&
               HexDigit(field[i + 3]) >= 0) {
      // "\x1b" gives 1 * 16 + 11 = 27; i moves 3 here and the loop's own step passes the fourth
      // character.
      bytes += static_cast<char>(HexDigit(field[i + 2]) * 16 + HexDigit(field[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

std::optional<LoggedCall> ParseCallLogLine(std::string_view line) {
  std::array<std::string_view, 6> fields;
  std::size_t n = 0;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    // Tested before the store, so that a seventh field is refused instead of written past the
    // array.
    if (n == fields.size()) return std::nullopt;
    fields[n++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (n != fields.size()) return std::nullopt;
  LoggedCall call{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]};
  bool withEntry = false;
  // An imported entry's node field is the address the message came from.
  const bool nodeTaken = call.outcome == "imported" ? !call.node.empty() && LoggedText(call.node)
                                                    : AllDigits(call.node);
  // The order matters: IsOutcome sets withEntry before it is compared. The comparison refuses both
  // an entry that is missing and one that should not be there.
  if (!IsLoggedTime(call.time) || !nodeTaken || !AllDigits(call.speed) ||
      !IsOutcome(call.outcome, withEntry) || withEntry == call.entry.empty() ||
      !LoggedText(call.caller) || !LoggedText(call.entry)) {
    return std::nullopt;
  }
  return call;
}

bool CallLogReader::Fill() {
  // Reads only when the piece is used up, for a read overwrites it. A failure code stays, so no
  // later call reads again.
  if (pos_ < len_) return true;
  if (code_ != 0) return false;
  pos_ = len_ = 0;
  platform::IoResult got = files_.Read(h_, piece_, sizeof piece_);
  code_ = got.code;
  len_ = got.code == 0 ? got.count : 0;
  return len_ > 0;
}

bool CallLogReader::Next(std::string_view& line, LoggedCall& call) {
  // The line handed out last was kept for the caller's views and goes only now. An unfinished line
  // at the end of the log is not cleared, so a later call can go on with it.
  if (handedOut_) line_.clear();
  handedOut_ = false;
  while (Fill()) {
    const auto* at = static_cast<const uint8_t*>(std::memchr(piece_ + pos_, '\n', len_ - pos_));
    const std::size_t end = at == nullptr ? len_ : static_cast<std::size_t>(at - piece_);
    // No writer makes a line longer than its record's: a longer one is
    // dropped as it comes, so that it costs no memory.
    if (!tooLong_ && line_.size() + (end - pos_) < CallLogLine::kMaxBytes) {
      line_.append(reinterpret_cast<const char*>(piece_ + pos_), end - pos_);
    } else {
      tooLong_ = true;
      line_.clear();
    }
    pos_ = end;
    if (at == nullptr) continue;
    ++pos_;
    // The LF ends an overlong line too; clearing the flag here lets the next line start afresh.
    const bool whole = !tooLong_;
    tooLong_ = false;
    if (!whole) continue;
    std::optional<LoggedCall> parsed = ParseCallLogLine(line_);
    if (parsed) {
      line = line_;
      call = *parsed;
      handedOut_ = true;
      return true;
    }
    line_.clear();
  }
  return false;
}

}  // namespace moderate
