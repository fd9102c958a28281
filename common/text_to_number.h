// Whole-number conversion of a text: optional leading blanks, an optional
// sign, then decimal digits or "$" and hexadecimal digits, and nothing else.
#pragma once

#include <cstdint>

#include "common/short_text.h"

struct NumberResult {
  int32_t value = 0;
  // 0 when the whole text converted; otherwise the 1-based position of the
  // first character not taken (the length + 1 when all were taken), and the
  // value is 0.
  uint16_t errorPosition = 0;
};

NumberResult TextToNumber(const ShortText& text);
