// Fuzzes TextToNumber against a reference model of the conversion rules:
// leading blanks, an optional sign, decimal digits or "$" and hexadecimal
// digits, nothing else; the value 0 and the 1-based position of the first
// character not taken on an error (length + 1 when all were taken).
// The input's first 255 bytes are the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/short_text.h"
#include "common/text_to_number.h"

namespace {

struct Expected {
  int32_t value;
  uint16_t position;
};

Expected Error(std::size_t position) { return {0, static_cast<uint16_t>(position)}; }

int HexDigit(char c) {
  if ('0' <= c && c <= '9') return c - '0';
  if ('a' <= c && c <= 'f') return c - 'a' + 10;
  if ('A' <= c && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Positions are 1-based; `at` is the 0-based index of the next character.
Expected Model(std::string_view s) {
  std::size_t at = s.find_first_not_of(' ');
  if (at == std::string_view::npos) return Error(s.size() + 1);
  bool minus = false;
  if (s[at] == '+' || s[at] == '-') minus = s[at++] == '-';
  if (at < s.size() && s[at] == '$') {
    ++at;
    if (at == s.size()) return Error(at + 1);
    uint64_t v = 0;
    for (; at < s.size(); ++at) {
      int d = HexDigit(s[at]);
      if (d < 0) return Error(at + 1);
      v = v * 16 + static_cast<uint64_t>(d);
      if (v > 0xFFFFFFFFull) return Error(at + 1);  // a 1 bit left the 32 bits
    }
    uint32_t bits = static_cast<uint32_t>(v);
    if (minus) bits = ~bits + 1;
    return {static_cast<int32_t>(bits), 0};
  }
  if (at == s.size()) return Error(at + 1);
  int64_t v = 0;
  for (; at < s.size(); ++at) {
    if (s[at] < '0' || s[at] > '9') return Error(at + 1);
    if (v >= 268435456) return Error(at + 1);
    v = v * 10 + (s[at] - '0');
  }
  if (minus) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return Error(s.size() + 1);
  return {static_cast<int32_t>(v), 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  NumberResult got = TextToNumber(ShortText(text));
  Expected want = Model(text);
  if (got.value != want.value || got.errorPosition != want.position) {
    std::fprintf(stderr, "TextToNumber(\"%.*s\") gave %d at %u, the model %d at %u\n",
                 static_cast<int>(text.size()), text.data(), got.value, got.errorPosition,
                 want.value, want.position);
    std::abort();
  }
  return 0;
}
