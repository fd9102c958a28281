// InCp437 of charset_text.h.
#include "net/charset_text.h"

#include "platform/codec/cp437.h"

std::optional<std::string> InCp437(std::string_view line, std::string_view charset) {
  // The names are compared exactly, so they must come in capitals; "utf-8" would give nothing.
  if (charset.empty() || charset == "CP437" || charset == "IBMPC") return std::string(line);
  if (charset != "UTF-8") return std::nullopt;
  std::string out;
  platform::Utf8Decoder decoder;
  // One byte can complete up to two characters, so each call's count is walked through.
  char32_t chars[2];
  auto put = [&](char32_t c) {
    std::optional<uint8_t> b = platform::UnicodeToCp437(c);
    out += b ? static_cast<char>(*b) : '?';
  };
  for (char c : line) {
    std::size_t n = platform::DecodeUtf8(decoder, static_cast<uint8_t>(c), chars);
    for (std::size_t i = 0; i < n; ++i) put(chars[i]);
  }
  // A line that ends inside a character gets one '?' for it.
  if (decoder.needed != 0) out += '?';
  return out;
}
