// A listing with the calls that wrote its entries (list --log): under each
// entry the newest three lines of the call log whose entry is the entry's
// text, byte for byte in the form the log keeps it (shown_text.h's
// kUpperAsIs), in the log's order. Memory stays bounded whatever the sizes
// of the wall and the log: the entries are taken a chunk of kChunk at a
// time, the log is read once for each chunk, keeping for each distinct text
// of the chunk only its newest three lines, and then the chunk is shown.
// An entry longer than the 255 characters the picker shows is shown
// without calls: it is not a text the door saves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "moderate/entry_stream.h"
#include "moderate/moderate_failure.h"
#include "moderate/shown_entries.h"
#include "platform/seam/platform.h"

namespace moderate {

class LoggedEntries {
 public:
  static constexpr std::size_t kChunk = 4096;

  // `log` is open on the call log, at its start; `logPath` is for messages.
  LoggedEntries(platform::Files& files, platform::FileHandle log, std::string logPath,
                ShownEntries& shown)
      : files_(files), log_(log), logPath_(std::move(logPath)), shown_(shown) {}

  // Takes the next entry of the listing; a full chunk is shown.
  Failure Add(const StreamedEntry& entry);
  // Shows what is left.
  Failure Finish();

 private:
  // The newest three lines of one text, as a ring.
  struct Calls {
    std::array<std::string, 3> lines;
    uint64_t seen = 0;
  };

  Failure ShowChunk();

  platform::Files& files_;
  platform::FileHandle log_;
  std::string logPath_;
  ShownEntries& shown_;
  std::vector<StreamedEntry> entries_;
  std::unordered_map<std::string, Calls> calls_;  // by the text as the log keeps it
};

}  // namespace moderate
