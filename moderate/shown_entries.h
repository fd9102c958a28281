// What a listing puts on standard output, gathered into pieces of a bounded
// size: each entry as its number, a tab and its text (shown_text.h), an
// entry longer than the 255 characters the picker shows cut to them with a
// note behind another tab, and under an entry the calls of the log that
// wrote it, each a line that starts with a tab.
#pragma once

#include <string>

#include "common/shown_text.h"
#include "moderate/call_log_reading.h"
#include "moderate/entry_stream.h"
#include "moderate/moderate_run.h"

namespace moderate {

class ShownEntries {
 public:
  ShownEntries(ModerateOutput& output, ShownAs as) : output_(output), as_(as) {}
  ~ShownEntries() { Flush(); }
  ShownEntries(const ShownEntries&) = delete;
  ShownEntries& operator=(const ShownEntries&) = delete;

  void Show(const StreamedEntry& entry);
  // "<tab>TIME<tab>NODE<tab>SPEED<tab>OUTCOME<tab>CALLER": the entry is the
  // one above it, so it is not shown again.
  void ShowCall(const LoggedCall& call);
  void Flush();

 private:
  void Added();

  ModerateOutput& output_;
  ShownAs as_;
  std::string text_;
};

}  // namespace moderate
