// ParseFtnAddress and FormatFtnAddress of ftn_address.h.
#include "net/ftn_address.h"

namespace {

// Reads decimal digits up to `stop` (or the end); false for no digits, for
// anything else, and for a value past 65535.
bool TakeNumber(std::string_view& text, char stop, uint16_t& value) {
  std::size_t end = text.find(stop);
  std::string_view digits = text.substr(0, end);
  // Five digits give at most 99999, so `v` cannot overflow before the range check.
  if (digits.empty() || digits.size() > 5) return false;
  uint32_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  if (v > 0xFFFF) return false;
  value = static_cast<uint16_t>(v);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  return true;
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  if (std::size_t at = text.find('@'); at != std::string_view::npos) {
    std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.find_first_of(" \t@") != std::string_view::npos) {
      return std::nullopt;
    }
    text = text.substr(0, at);
  }
  FtnAddress a;
  // TakeNumber also accepts the end of the text in place of `stop`, so the separator is looked for
  // separately; otherwise "2" alone would pass as a zone.
  if (text.find(':') == std::string_view::npos || !TakeNumber(text, ':', a.zone) || a.zone == 0) {
    return std::nullopt;
  }
  if (text.find('/') == std::string_view::npos || !TakeNumber(text, '/', a.net)) {
    return std::nullopt;
  }
  // Noted before TakeNumber removes the dot; "1:2/3." then fails for a point without digits.
  bool hasPoint = text.find('.') != std::string_view::npos;
  if (!TakeNumber(text, '.', a.node)) return std::nullopt;
  if (hasPoint && !TakeNumber(text, '\0', a.point)) return std::nullopt;
  if (!text.empty()) return std::nullopt;
  return a;
}

std::string FormatFtnAddress(const FtnAddress& a) {
  std::string text = std::to_string(a.zone);
  text.append(":").append(std::to_string(a.net)).append("/").append(std::to_string(a.node));
  if (a.point != 0) text.append(".").append(std::to_string(a.point));
  return text;
}
