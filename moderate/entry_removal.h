// Which entries a removal takes, the check that the file has them, and the
// file's bytes copied without them. A removed entry goes whole, its line
// end with it; every other byte stays as it was and where it was, the end
// marker and what stands behind it too. Everything streams (entry_stream.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "moderate/entry_stream.h"
#include "moderate/moderate_failure.h"
#include "moderate/moderate_options.h"
#include "platform/seam/platform.h"

namespace moderate {

// The entries given by number (ascending, each once) or those that hold a
// text, exactly and whole (not only their first 255 characters).
struct EntryChoice {
  std::vector<EntryNumber> numbers;
  std::string text;  // not empty: by the text

  static EntryChoice Of(const ModerateOptions& options);
  bool Takes(const StreamedEntry& entry) const;
};

// What the file holds, as read to its end.
struct EntryCount {
  uint64_t entries = 0;
  uint64_t taken = 0;  // of those, the ones the choice takes
  uint64_t stop = 0;   // the first byte behind the entries
  uint64_t size = 0;
};

// Reads the open file from its start and checks the choice against it:
// every number is an entry's (kOutOfRange names those that are not, as they
// were given), the text is in one (kNoMatch), or a read failure.
Failure CheckChoice(platform::Files& files, platform::FileHandle h, const EntryChoice& choice,
                    EntryCount& count);

// Writes the file's bytes without the chosen entries to `to`: the entries
// are read on `scan`, the bytes on `copy`, both open on the file at its
// start. Ends with kInterrupted when a signal came meanwhile.
Failure CopyWithout(platform::Files& files, platform::FileHandle scan, platform::FileHandle copy,
                    platform::FileHandle to, const EntryChoice& choice);

}  // namespace moderate
