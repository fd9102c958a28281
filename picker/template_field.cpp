// MatchField of template_field.h.
#include "picker/template_field.h"

namespace {

constexpr uint8_t kAt = '@';

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A number from `at` on, of at most `most`, with no leading zero: its value
// and the position behind its digits; 0 for no such number, and
// kFieldNeedsMore where the bytes end while it may go on.
std::size_t MatchNumber(const uint8_t* bytes, std::size_t n, bool more, std::size_t at,
                        unsigned most, unsigned& value) {
  value = 0;
  std::size_t i = at;
  for (; i < n && IsDigit(bytes[i]); ++i) {
    if (i == at && bytes[i] == '0') return 0;
    value = value * 10 + (bytes[i] - '0');
    if (value > most) return 0;
  }
  if (i == n) return more ? kFieldNeedsMore : 0;
  return i == at ? 0 : i;
}

}  // namespace

std::size_t MatchField(const uint8_t* bytes, std::size_t n, bool more, TemplateField& field) {
  field = {};
  if (n < 2) return more ? kFieldNeedsMore : 0;
  if (bytes[1] == kAt) return 2;
  unsigned entry = 0;
  std::size_t at = MatchNumber(bytes, n, more, 1, 99, entry);
  if (at == 0 || at == kFieldNeedsMore) return at;
  field.entry = static_cast<uint8_t>(entry);
  if (bytes[at] == kAt) return at + 1;
  if (bytes[at] != ':') return 0;
  if (at + 1 == n) return more ? kFieldNeedsMore : 0;
  unsigned width = 0;
  std::size_t end = MatchNumber(bytes, n, more, at + 1, 255, width);
  if (end == 0 || end == kFieldNeedsMore) return end;
  if (bytes[end] != kAt) return 0;
  field.width = static_cast<uint16_t>(width);
  return end + 1;
}
