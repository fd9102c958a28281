// ShownText of shown_text.h, over the platform's one CP437 table.
#include "moderate/shown_text.h"

#include "platform/codec/cp437.h"

namespace moderate {

namespace {

// Gives exactly two lower-case digits, high half first: 0x1B becomes \x1b.
void AppendEscaped(std::string& out, uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string ShownText(std::string_view bytes, ShownAs shown) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // Doubled so that the four characters \x1b typed into an entry show as \\x1b and cannot be
    // taken for an escape byte.
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else if (byte >= 0x80 && byte != 0xFF && shown == ShownAs::kUtf8) {
      uint8_t utf8[platform::kUtf8MaxBytes];
      std::size_t n = platform::EncodeUtf8(platform::Cp437ToUnicode(byte), utf8);
      out.append(reinterpret_cast<const char*>(utf8), n);
    } else {
      // Control bytes, 127 and 0xFF end here for either form, the rest of the upper half only for
      // kEscaped.
      AppendEscaped(out, byte);
    }
  }
  return out;
}

}  // namespace moderate
