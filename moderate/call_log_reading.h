// The call log read back (common/call_log.h writes it), a line at a time in
// a piece of bounded size whatever the log's size. A line counts only when
// it has the shape the log's writers give it: six tab-separated fields (an
// ISO 8601 time with its UTC offset, node, speed, a known outcome, the
// caller and the entry, the entry only for "saved" and "imported"), the
// texts escaped as the log keeps them, and an LF at its end. Every other
// line, a longer one or the last one still being written among them, is
// skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace moderate {

// A line's fields as they stand in it (the texts still escaped).
struct LoggedCall {
  std::string_view time;
  std::string_view node;
  std::string_view speed;
  std::string_view outcome;
  std::string_view caller;
  std::string_view entry;
};

// The fields of a line without its LF; nothing for a line of another shape.
std::optional<LoggedCall> ParseCallLogLine(std::string_view line);

// The bytes a text of the log stands for ("\\" one backslash, "\xNN" the
// byte NN); nothing for a text the log cannot hold.
std::optional<std::string> LoggedText(std::string_view field);

class CallLogReader {
 public:
  // Reads the open log from where it stands.
  CallLogReader(platform::Files& files, platform::FileHandle h) : files_(files), h_(h) {}

  // The next line of the log's shape, without its LF, valid until the next
  // call; false at the end of the log or on a read failure (code()).
  bool Next(std::string_view& line, LoggedCall& call);
  uint16_t code() const { return code_; }

 private:
  bool Fill();

  platform::Files& files_;
  platform::FileHandle h_;
  std::string line_;
  bool tooLong_ = false;
  bool handedOut_ = false;  // line_ is the line Next gave last
  uint8_t piece_[65536];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  uint16_t code_ = 0;
};

}  // namespace moderate
