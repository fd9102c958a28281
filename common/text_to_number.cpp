// TextToNumber of text_to_number.h.
#include "common/text_to_number.h"

namespace {

// The digit's value in the base, or -1 when the byte is no digit of it.
int DigitValue(uint8_t c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// index counts from 0 and the reported position from 1, so a stop at the first character gives 1
// and leaves 0 free to mean success.
NumberResult Failure(std::size_t index) { return {0, static_cast<uint16_t>(index + 1)}; }

}  // namespace

NumberResult TextToNumber(const ShortText& text) {
  const std::size_t length = text.Length();
  std::size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < length && text[i] == '$') {
    hex = true;
    ++i;
  }
  // No digit follows the blanks, sign and "$"; for "$" alone i is 1, so the position is 2.
  if (i == length) return Failure(i);

  uint32_t value = 0;
  for (; i < length; ++i) {
    int digit = DigitValue(text[i], hex);
    if (digit < 0) return Failure(i);
    if (hex) {
      // A used top digit would be shifted out by the next one. Testing the value and not the digit
      // count lets leading zeros through.
      if ((value & 0xF0000000u) != 0) return Failure(i);
      value = (value << 4) | static_cast<uint32_t>(digit);
    } else {
      // Below this bound the largest result is 268435455 * 10 + 9 = 2684354559, so the
      // multiplication cannot wrap; the signed range is tested after the loop.
      if (value >= 0x10000000u) return Failure(i);
      value = value * 10 + static_cast<uint32_t>(digit);
    }
  }

  if (hex) {
    // Hexadecimal texts give the 32-bit pattern, so "$FFFFFFFF" is -1.
    uint32_t bits = negative ? 0u - value : value;
    return {static_cast<int32_t>(bits), 0};
  }
  if (value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return Failure(length);
  // Negated in 64 bits because the magnitude 2147483648 has no positive int32_t.
  int64_t signedValue = negative ? -static_cast<int64_t>(value) : value;
  return {static_cast<int32_t>(signedValue), 0};
}
