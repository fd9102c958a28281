// The choice of entries and the copy without them; entry_removal.h.
#include "moderate/entry_removal.h"

#include <algorithm>

#include "common/whole_file.h"
#include "moderate/interruption.h"

namespace moderate {

namespace {

// Removes entries by copying the bytes around them to another file. EntryChoice::Of prepares the
// choice, CheckChoice counts what it takes and refuses one that fits nothing, and CopyWithout
// walks the entries again while a Copier moves the kept bytes. The scan and the copy need handles
// with separate file positions, as each reads at its own place. The copy handle must stand at the
// start of the file, because Copier counts from 0.
std::string EntriesHeld(uint64_t count) {
  if (count == 0) return "the file holds no entries";
  return "the file holds " + std::to_string(count) + (count == 1 ? " entry" : " entries");
}

Failure ReadFailure(uint16_t code) {
  return Fail(ExitCode::kFileFailure, "cannot read it: " + CodeMeaning(code));
}

Failure WriteFailure(uint16_t code) {
  ExitCode exit = code == 101 ? ExitCode::kDiskFull : ExitCode::kFileFailure;
  return Fail(exit, "cannot write the new file beside it: " + CodeMeaning(code));
}

// Copies the bytes of one descriptor to another up to an offset, a piece at
// a time, or skips them.
class Copier {
 public:
  Copier(platform::Files& files, platform::FileHandle from, platform::FileHandle to)
      : files_(files), from_(from), to_(to) {}

  // Up to `offset`, or to the end of the file with UINT64_MAX.
  Failure CopyTo(uint64_t offset) {
    while (at_ < offset) {
      if (Interrupted()) return Fail(ExitCode::kInterrupted, kInterruptedMessage);
      // With at_ at 65536 and an offset of 70000 this asks for 4464 bytes; with UINT64_MAX it is a
      // full piece each time.
      std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(sizeof piece_, offset - at_));
      platform::IoResult got = files_.Read(from_, piece_, want);
      if (got.code != 0) return ReadFailure(got.code);
      if (got.count == 0) return {};
      platform::IoResult wrote = files_.Write(to_, piece_, got.count);
      if (wrote.code != 0) return WriteFailure(wrote.code);
      // A short write without a code is reported as a full disk, the same as code 101.
      if (wrote.count != got.count) return WriteFailure(101);
      at_ += got.count;
    }
    return {};
  }
  Failure SkipTo(uint64_t offset) {
    if (uint16_t code = files_.Seek(from_, offset); code != 0) return ReadFailure(code);
    at_ = offset;
    return {};
  }

 private:
  platform::Files& files_;
  platform::FileHandle from_;
  platform::FileHandle to_;
  uint64_t at_ = 0;
  uint8_t piece_[65536];
};

}  // namespace

EntryChoice EntryChoice::Of(const ModerateOptions& options) {
  EntryChoice choice;
  // An empty text means a choice by number, here and in Takes and CheckChoice.
  choice.text = options.match.value_or("");
  choice.numbers = options.numbers;
  std::sort(choice.numbers.begin(), choice.numbers.end(),
            [](const EntryNumber& a, const EntryNumber& b) { return a.value < b.value; });
  // Needs the sorted order, as does the binary search in Takes: 3, 1, 3 becomes 1, 3.
  choice.numbers.erase(
      std::unique(choice.numbers.begin(), choice.numbers.end(),
                  [](const EntryNumber& a, const EntryNumber& b) { return a.value == b.value; }),
      choice.numbers.end());
  return choice;
}

bool EntryChoice::Takes(const StreamedEntry& entry) const {
  if (!text.empty()) return entry.holds;
  return std::binary_search(
      numbers.begin(), numbers.end(), EntryNumber{entry.number, ""},
      [](const EntryNumber& a, const EntryNumber& b) { return a.value < b.value; });
}

Failure CheckChoice(platform::Files& files, platform::FileHandle h, const EntryChoice& choice,
                    EntryCount& count) {
  count = {};
  EntryStream stream(files, h, choice.text);
  StreamedEntry entry;
  while (stream.Next(entry)) {
    ++count.entries;
    if (choice.Takes(entry)) ++count.taken;
  }
  // Filled in before any check, so the caller has the counts even when the choice is refused.
  count.stop = stream.Stop();
  count.size = stream.Size();
  if (stream.code() != 0) return ReadFailure(stream.code());
  if (!choice.text.empty()) {
    if (count.taken == 0) {
      return Fail(ExitCode::kNoMatch, "no entry holds that text: " + EntriesHeld(count.entries));
    }
    return {};
  }
  std::string missing;
  for (const EntryNumber& n : choice.numbers) {
    // Entries count from 1, so 0 is missing too: with 5 entries, a choice of 0, 3 and 9 reports
    // "0, 9".
    if (n.value != 0 && n.value <= count.entries) continue;
    missing += missing.empty() ? "" : ", ";
    missing += n.given;
  }
  if (!missing.empty()) {
    return Fail(ExitCode::kOutOfRange, "no entry " + missing + ": " + EntriesHeld(count.entries));
  }
  return {};
}

Failure CopyWithout(platform::Files& files, platform::FileHandle scan, platform::FileHandle copy,
                    platform::FileHandle to, const EntryChoice& choice) {
  EntryStream stream(files, scan, choice.text);
  Copier copier(files, copy, to);
  StreamedEntry entry;
  while (stream.Next(entry)) {
    if (!choice.Takes(entry)) continue;
    // If the entry at bytes 10 to 25 is taken, this copies 0 to 10 and the skip goes to 25. For
    // two taken entries in a row there is nothing to copy between them.
    if (Failure f = copier.CopyTo(entry.start); f.Failed()) return f;
    if (Failure f = copier.SkipTo(entry.end); f.Failed()) return f;
  }
  // A failed scan also ends the loop. Without this test the tail would be copied with chosen
  // entries still in it.
  if (stream.code() != 0) return ReadFailure(stream.code());
  // Copies whatever follows the last taken entry, including a 0x1A and the bytes behind it.
  return copier.CopyTo(UINT64_MAX);
}

}  // namespace moderate
