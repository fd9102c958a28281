// ShortText: the counted text of at most 255 8-bit characters that every text
// of both programs is. The cut to 255 characters is a property of the type:
// whatever is put into one beyond its 255th character is dropped.
// The characters past the length are left as they are, never zeroed: a
// screen is shown one ShortText per character, and filling 255 unused bytes
// for each would cost more than the character itself. Nothing reads them:
// every view, comparison and copy into a file stops at the length.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct ShortText {
  static constexpr std::size_t kMaxLength = 255;

  constexpr ShortText() = default;
  constexpr ShortText(std::string_view text) { Append(text); }  // NOLINT: texts convert freely
  constexpr ShortText(const char* text) : ShortText(std::string_view(text)) {}

  constexpr std::size_t Length() const { return length; }
  constexpr bool Empty() const { return length == 0; }
  constexpr bool Full() const { return length == kMaxLength; }
  constexpr std::string_view View() const { return {chars.data(), length}; }
  constexpr uint8_t operator[](std::size_t i) const { return static_cast<uint8_t>(chars[i]); }

  constexpr void Append(uint8_t c) {
    if (length < kMaxLength) chars[length++] = static_cast<char>(c);
  }
  constexpr void Append(std::string_view text) {
    std::size_t n = std::min(text.size(), kMaxLength - length);
    std::copy_n(text.data(), n, chars.data() + length);
    length = static_cast<uint8_t>(length + n);
  }
  constexpr void Append(const char* text) { Append(std::string_view(text)); }
  constexpr void Append(const ShortText& text) { Append(text.View()); }
  constexpr void DropLast() {
    if (length > 0) --length;
  }

  friend constexpr bool operator==(const ShortText& a, const ShortText& b) {
    return a.View() == b.View();
  }

  uint8_t length = 0;
  std::array<char, kMaxLength> chars;  // only the first `length` are the text
};

// Concatenation, cut to 255 characters.
constexpr ShortText operator+(ShortText a, const ShortText& b) {
  a.Append(b);
  return a;
}
