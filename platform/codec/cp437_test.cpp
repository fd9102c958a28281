// CP437 and UTF-8: characters of the table each way, control bytes that stay
// control bytes, characters without a byte, UTF-8 of every length and the
// broken sequences a decoder meets, fed a byte at a time as a stream is.
// Characters are compared as uint32_t, which GoogleTest can print.
#include "platform/codec/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string Encoded(char32_t c) {
  uint8_t out[kUtf8MaxBytes] = {};
  const std::size_t length = EncodeUtf8(c, out);
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::vector<uint32_t> Decoded(const std::string& bytes, Utf8Decoder& decoder) {
  std::vector<uint32_t> characters;
  for (char b : bytes) {
    char32_t out[2] = {};
    const std::size_t count = DecodeUtf8(decoder, static_cast<uint8_t>(b), out);
    characters.insert(characters.end(), out, out + count);
  }
  return characters;
}

std::vector<uint32_t> Decoded(const std::string& bytes) {
  Utf8Decoder decoder;
  return Decoded(bytes, decoder);
}

TEST(Cp437, BytesAndTheirCharacters) {
  struct Case {
    uint8_t byte;
    char32_t character;
  };
  const Case kCases[] = {
      {0x00, 0x0000}, {0x01, 0x0001}, {0x0D, 0x000D}, {0x1B, 0x001B},  // control bytes stay
      {0x20, 0x0020}, {0x41, 'A'},    {0x7E, '~'},    {0x7F, 0x007F},  //
      {0x80, 0x00C7}, {0x82, 0x00E9}, {0x9E, 0x20A7}, {0x9F, 0x0192},  // letters, money
      {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC9, 0x2554}, {0xCD, 0x2550},  // shades, boxes
      {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xE6, 0x00B5},  // blocks, Greek
      {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},  // the last four
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(c.byte)), static_cast<uint32_t>(c.character));
    EXPECT_EQ(UnicodeToCp437(c.character), c.byte);
  }
}

TEST(Cp437, EveryByteHasItsOwnCharacterAndBack) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(c).second)
        << "two bytes share U+" << std::hex << static_cast<uint32_t>(c);
    EXPECT_EQ(UnicodeToCp437(c), byte);
  }
}

TEST(Cp437, CharactersItLacksHaveNoByte) {
  // Among them the PC's pictures for control bytes: on a stream 0x01 is
  // Ctrl-A, so the smiling face it shows on a PC screen is not typed as it.
  const char32_t kLacking[] = {0x0080, 0x00C0, 0x20AC,  0x263A,  0x2302,
                               0x25D8, 0xFFFD, 0x1F600, 0x10FFFF};
  for (char32_t c : kLacking) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    EXPECT_EQ(UnicodeToCp437(c), std::nullopt);
  }
}

TEST(Cp437Utf8, EncodesEachLengthAndReplacesWhatIsNoCharacter) {
  struct Case {
    char32_t character;
    std::string bytes;
  };
  const Case kCases[] = {
      {0x0000, std::string(1, '\0')}, {0x007F, "\x7f"},           {0x0080, "\xc2\x80"},
      {0x00E9, "\xc3\xa9"},           {0x07FF, "\xdf\xbf"},       {0x0800, "\xe0\xa0\x80"},
      {0x25A0, "\xe2\x96\xa0"},       {0xFFFF, "\xef\xbf\xbf"},   {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"}, {0xD800, "\xef\xbf\xbd"},    // a surrogate
      {0xDFFF, "\xef\xbf\xbd"},       {0x110000, "\xef\xbf\xbd"},  // past the last character
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.character));
    EXPECT_EQ(Encoded(c.character), c.bytes);
  }
}

TEST(Cp437Utf8, DecodesWhatItEncodesForEveryCharacter) {
  Utf8Decoder decoder;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c == 0xD800) c = 0xE000;
    uint8_t bytes[kUtf8MaxBytes] = {};
    const std::size_t length = EncodeUtf8(c, bytes);
    char32_t out[2] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const std::size_t got = DecodeUtf8(decoder, bytes[i], out);
      count += got;
      if (got != 0 && i + 1 != length) break;  // a character before the last byte
    }
    if (count != 1 || out[0] != c) {
      FAIL() << "U+" << std::hex << static_cast<uint32_t>(c) << " decodes to " << count
             << " characters, the first U+" << static_cast<uint32_t>(out[0]);
    }
  }
}

TEST(Cp437Utf8, BrokenSequencesBecomeReplacementsAndTheRestStays) {
  constexpr uint32_t R = kReplacementCharacter;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint32_t> characters;
  };
  const Case kCases[] = {
      {"a continuation byte alone", "a\x80z", {'a', R, 'z'}},
      {"bytes that start nothing", "\xc0\xc1\xf5\xfe\xff", {R, R, R, R, R}},
      {"an overlong two-byte form", "\xc0\xaf", {R, R}},
      {"an overlong three-byte form", "\xe0\x80\xaf", {R, R, R}},
      {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", {R, R, R, R}},
      {"a surrogate", "\xed\xa0\x80", {R, R, R}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {R, R, R, R}},
      {"cut short by ASCII: the ASCII stays",
       "\xe2\x96"
       "A",
       {R, 'A'}},
      {"cut short by a new sequence", "\xe2\xc3\xa9", {R, 0xE9}},
      {"cut short after three of four", "\xf0\x9f\x98\r", {R, '\r'}},
      {"a CP437 byte from a client that sends no UTF-8", "caf\x82!", {'c', 'a', 'f', R, '!'}},
      {"the longest character", "\xf4\x8f\xbf\xbf", {0x10FFFF}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decoded(c.bytes), c.characters);
  }
}

TEST(Cp437Utf8, ASequenceSplitAcrossReadsWaitsForItsLastByte) {
  Utf8Decoder decoder;
  EXPECT_TRUE(Decoded("\xe2", decoder).empty());
  EXPECT_TRUE(Decoded("\x96", decoder).empty());
  EXPECT_EQ(Decoded("\xa0"
                    "b",
                    decoder),
            (std::vector<uint32_t>{0x25A0, 'b'}));
}

}  // namespace
}  // namespace platform
