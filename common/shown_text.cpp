// ShownByte and ShownText of shown_text.h, over the platform's one CP437
// table.
#include "common/shown_text.h"

#include "platform/codec/cp437.h"

// Turns bytes into visible text one at a time, trying the doubled backslash, the byte itself and
// UTF-8 in that order, with \xNN for what is left. The check keeps the longest UTF-8 form within
// the caller's buffer.
static_assert(platform::kUtf8MaxBytes <= kMaxShownBytes);

std::size_t ShownByte(uint8_t byte, ShownAs shown, char out[kMaxShownBytes]) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Comes before the printable range, which holds the backslash too and would pass it on single.
  if (byte == '\\') {
    out[0] = out[1] = '\\';
    return 2;
  }
  if ((byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && shown == ShownAs::kUpperAsIs)) {
    out[0] = static_cast<char>(byte);
    return 1;
  }
  if (byte >= 0x80 && byte != 0xFF && shown == ShownAs::kUtf8) {
    uint8_t utf8[platform::kUtf8MaxBytes];
    std::size_t n = platform::EncodeUtf8(platform::Cp437ToUnicode(byte), utf8);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(utf8[i]);
    return n;
  }
  // 0x1B has the halves 1 and 11 and becomes \x1b.
  out[0] = '\\';
  out[1] = 'x';
  out[2] = kHex[byte >> 4];
  out[3] = kHex[byte & 15];
  return 4;
}

std::string ShownText(std::string_view bytes, ShownAs shown) {
  std::string out;
  out.reserve(bytes.size());
  char one[kMaxShownBytes];
  for (char c : bytes) out.append(one, ShownByte(static_cast<uint8_t>(c), shown, one));
  return out;
}
