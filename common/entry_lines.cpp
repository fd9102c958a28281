// NextEntryLine of entry_lines.h.
#include "common/entry_lines.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndMarker = 0x1A;

}  // namespace

bool NextEntryLine(const uint8_t* bytes, std::size_t size, std::size_t from, EntryLine& line) {
  if (from >= size || bytes[from] == kEndMarker) return false;
  std::size_t at = from;
  while (at < size && bytes[at] != kCr && bytes[at] != kEndMarker) ++at;
  line.start = from;
  line.textEnd = at;
  // The CR and an LF behind it are the line end; a 0x1A is not taken.
  if (at < size && bytes[at] == kCr) {
    ++at;
    if (at < size && bytes[at] == kLf) ++at;
  }
  line.end = at;
  return true;
}
