// CountBeforeLast of last_entries.h.
#include "moderate/last_entries.h"

#include "common/whole_file.h"
#include "moderate/entry_stream.h"

namespace moderate {

// Counts the qualifying entries in one pass over the stream; ListEntries then seeks back to 0.
Failure CountBeforeLast(platform::Files& files, platform::FileHandle h, std::string_view sought,
                        uint64_t last, uint64_t& before) {
  EntryStream stream(files, h, sought);
  StreamedEntry entry;
  uint64_t count = 0;
  while (stream.Next(entry)) {
    if (sought.empty() || entry.holds) ++count;
  }
  if (stream.code() != 0) {
    return Fail(ExitCode::kFileFailure, "cannot read it: " + CodeMeaning(stream.code()));
  }
  // Compared first because the subtraction is unsigned: 12 entries with last 5 give 7, while 3
  // give 0 instead of wrapping.
  before = count > last ? count - last : 0;
  return {};
}

}  // namespace moderate
