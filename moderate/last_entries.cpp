// FirstOfLast of last_entries.h.
#include "moderate/last_entries.h"

#include "common/whole_file.h"
#include "moderate/entry_stream.h"

namespace moderate {

Failure FirstOfLast(platform::Files& files, platform::FileHandle h, uint64_t last,
                    uint64_t& first) {
  EntryStream stream(files, h);
  StreamedEntry entry;
  uint64_t count = 0;
  while (stream.Next(entry)) ++count;
  if (stream.code() != 0) {
    return Fail(ExitCode::kFileFailure, "cannot read it: " + CodeMeaning(stream.code()));
  }
  first = count > last ? count - last + 1 : 1;
  return {};
}

}  // namespace moderate
