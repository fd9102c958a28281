// The CP437 table and the UTF-8 coding of cp437.h.
#include "platform/codec/cp437.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

// The characters of the bytes 0x80 to 0xFF; the lower half is ASCII.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

constexpr uint8_t kContinuation = 0x80;
constexpr uint8_t kContinuationBits = 0x3F;

bool IsCharacter(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return byte < 0x80 ? byte : kCp437High[byte - 0x80]; }

std::optional<uint8_t> UnicodeToCp437(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  const auto* found = std::find(std::begin(kCp437High), std::end(kCp437High), codePoint);
  if (found == std::end(kCp437High)) return std::nullopt;
  return static_cast<uint8_t>(0x80 + (found - std::begin(kCp437High)));
}

std::size_t EncodeUtf8(char32_t c, uint8_t* out) {
  if (!IsCharacter(c)) c = kReplacementCharacter;
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  // The lead byte holds the length in its top bits and the highest bits of
  // the character; each continuation byte carries six more.
  const std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  static constexpr uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (std::size_t i = length - 1; i > 0; --i) {
    out[i] = static_cast<uint8_t>(kContinuation | (c & kContinuationBits));
    c >>= 6;
  }
  out[0] = static_cast<uint8_t>(kLead[length] | c);
  return length;
}

std::size_t DecodeUtf8(Utf8Decoder& d, uint8_t byte, char32_t* out) {
  std::size_t count = 0;
  if (d.needed > 0) {
    if (byte >= d.lower && byte <= d.upper) {
      d.partial = (d.partial << 6) | (byte & kContinuationBits);
      d.lower = 0x80;
      d.upper = 0xBF;
      if (--d.needed == 0) out[count++] = d.partial;
      return count;
    }
    d = Utf8Decoder{};
    out[count++] = kReplacementCharacter;
  }
  // The second byte's range after E0, ED, F0 and F4 keeps out overlong
  // forms, the surrogates and values past U+10FFFF; C0, C1 and F5 to FF
  // cannot start anything.
  if (byte < 0x80) {
    out[count++] = byte;
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    d.needed = 1;
    d.partial = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    d.needed = 2;
    d.partial = byte & 0x0F;
    d.lower = byte == 0xE0 ? 0xA0 : 0x80;
    d.upper = byte == 0xED ? 0x9F : 0xBF;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    d.needed = 3;
    d.partial = byte & 0x07;
    d.lower = byte == 0xF0 ? 0x90 : 0x80;
    d.upper = byte == 0xF4 ? 0x8F : 0xBF;
  } else {
    out[count++] = kReplacementCharacter;
  }
  return count;
}

}  // namespace platform
