// Reference models the fuzz targets compare the system's code with, written
// from the rules alone: whole-number conversion (ModelNumber), the reads of a
// text file (TextModel) and the ANSI sequences of a field (ModelGotoXY,
// ModelColor). Simple on purpose, with no buffering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

struct NumberModel {
  int32_t value;
  uint16_t position;
};

inline NumberModel Error(std::size_t position) { return {0, static_cast<uint16_t>(position)}; }

inline int HexDigit(char c) {
  if ('0' <= c && c <= '9') return c - '0';
  if ('a' <= c && c <= 'f') return c - 'a' + 10;
  if ('A' <= c && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Positions are 1-based; `at` is the 0-based index of the next character.
inline NumberModel ModelNumber(std::string_view s) {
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

// A number line of a settings file as the programs read it: blanks and tabs
// around the number do not count.
inline NumberModel ModelNumberLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return ModelNumber({});
  return ModelNumber(line.substr(first, line.find_last_not_of(" \t") + 1 - first));
}

inline constexpr char kCr = 13;
inline constexpr char kLf = 10;
inline constexpr char kEnd = 0x1A;

// A text file read from its first byte; a settings file's lines also end at
// a lone LF.
struct TextModel {
  std::string_view bytes;
  std::size_t at = 0;
  bool lfEndsLine = false;

  bool EndsLine(char c) const { return c == kCr || (lfEndsLine && c == kLf); }

  bool AtEnd() const { return at >= bytes.size() || bytes[at] == kEnd; }
  uint8_t Char() {
    if (at >= bytes.size()) return kEnd;
    return static_cast<uint8_t>(bytes[at++]);
  }
  std::string Line() {
    std::string line;
    while (at < bytes.size() && !EndsLine(bytes[at]) && bytes[at] != kEnd && line.size() < 255) {
      line.push_back(bytes[at++]);
    }
    while (at < bytes.size() && bytes[at] != kEnd) {
      char c = bytes[at++];
      if (EndsLine(c)) {
        if (c == kCr && at < bytes.size() && bytes[at] == kLf) ++at;
        break;
      }
    }
    return line;
  }
};

inline std::string ModelGotoXY(uint8_t column, uint8_t row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Defined for foregrounds 0 to 15 and backgrounds 0 to 7 only.
inline std::string ModelColor(uint8_t foreground, uint8_t background) {
  static constexpr int kAnsi[8] = {30, 34, 32, 36, 31, 35, 33, 37};
  return std::string("\x1b[") + (foreground > 7 ? "1;" : "0;") +
         std::to_string(kAnsi[foreground & 7]) + ";" + std::to_string(kAnsi[background] + 10) + "m";
}

}  // namespace fuzz
