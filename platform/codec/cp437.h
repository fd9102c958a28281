// Code page 437, the PC character set of the door's screens and of what its
// callers type, and UTF-8, which today's terminals speak: one table of the
// 256 characters, the conversion each way, and a UTF-8 encoder and decoder,
// for every part that translates between the two (the trial host's relay
// for a UTF-8 caller, the door's local console). Pure functions, no I/O.
//
// These convert byte streams, where 0x00 to 0x1F (CR, LF, ESC, Backspace)
// and 0x7F are control bytes, not the PC's pictures for them: they map to
// the code points of the same number, as 0x20 to 0x7E do. Every byte has
// exactly one code point and back; a character CP437 lacks has no byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// What a decoder gives for bytes that are no UTF-8, and what the encoder
// writes for a value that is no character.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr std::size_t kUtf8MaxBytes = 4;

char32_t Cp437ToUnicode(uint8_t byte);

// The byte of the character in CP437, or nullopt when it has none.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);

// Writes the UTF-8 form of codePoint to out (room for kUtf8MaxBytes) and
// returns its length; a surrogate or a value past U+10FFFF is written as
// kReplacementCharacter.
std::size_t EncodeUtf8(char32_t codePoint, uint8_t* out);

// The state of a UTF-8 sequence that arrives a byte at a time, across reads.
struct Utf8Decoder {
  char32_t partial = 0;
  uint8_t needed = 0;    // continuation bytes still to come
  uint8_t lower = 0x80;  // the range the next continuation byte must be in,
  uint8_t upper = 0xBF;  // so overlong forms and surrogates are refused early
};

// Feeds one byte and writes the characters it completes to out (room for
// 2); returns their number: 0 while a sequence is open, 2 when the byte
// breaks one off (kReplacementCharacter for the broken part, then the byte's
// own character, when it is one by itself). A byte that can neither start
// nor continue a sequence gives kReplacementCharacter, as the longest valid
// part of a broken sequence does, once.
std::size_t DecodeUtf8(Utf8Decoder& decoder, uint8_t byte, char32_t* out);

}  // namespace platform
