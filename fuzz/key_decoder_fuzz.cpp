// Fuzzes the local console's key decoder (platform/codec/key_decoder.h) with
// arbitrary bytes at arbitrary times, and checks it against a model where
// the input is built from keys whose decoding is known.
//
// Input: the first byte chooses the form.
// - Even: the rest is pairs (gap, byte). A gap with its top bit set moves the
//   clock by (gap & 0x7F) * 2 ms before the byte; 0xFF instead lets the clock
//   run 60 ms and calls Expire without feeding. Checked: no more keys than
//   the header allows, every 0 is the start of a whole extended pair with a
//   known scan code, input without ESC comes out unchanged (NUL as 0, 3), a
//   pending sequence has its deadline, nothing is pending after Finish.
// - Odd: the rest is tokens: a known key sequence arriving at once, a lone
//   ESC followed by a pause, or a plain byte. The keys must be exactly the
//   model's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/codec/key_decoder.h"

namespace {

using platform::KeyDecoder;

void Fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

bool KnownScanCode(uint8_t scan) {
  switch (scan) {
    case 3:    // Ctrl-@ (NUL)
    case 15:   // Shift-Tab
    case 71:   // Home
    case 72:   // Up
    case 73:   // PgUp
    case 75:   // Left
    case 77:   // Right
    case 79:   // End
    case 80:   // Down
    case 81:   // PgDn
    case 82:   // Insert
    case 83:   // Delete
    case 133:  // F11
    case 134:  // F12
      return true;
    default:
      // F1 to F10, and Alt with a letter: Q to P, A to L, Z to M.
      return (scan >= 59 && scan <= 68) || (scan >= 16 && scan <= 25) ||
             (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50);
  }
}

struct Output {
  std::string keys;
  void Drain(KeyDecoder& decoder) {
    while (decoder.HasKey()) keys.push_back(static_cast<char>(decoder.TakeKey()));
  }
};

// Every 0 must open an extended pair whose scan code is a known key.
void CheckPairs(std::string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (i + 1 >= keys.size()) Fail("0 without its scan code");
    if (!KnownScanCode(static_cast<uint8_t>(keys[++i]))) Fail("unknown scan code");
  }
}

void FuzzRaw(const uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  Output out;
  std::string expectedWithoutEscape;
  bool sawEscape = false;
  uint64_t now = 0;
  std::size_t fed = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    uint8_t gap = data[i];
    uint8_t byte = data[i + 1];
    if (gap == 0xFF) {
      now += 60;
      decoder.Expire(now);
      if (decoder.Pending()) Fail("pending after its deadline");
      continue;
    }
    if (gap & 0x80) now += (gap & 0x7Fu) * 2u;
    // Keys are taken only when room runs short, so the ring wraps.
    if (decoder.Room() < KeyDecoder::kMaxKeysPerByte) out.Drain(decoder);
    std::size_t before = KeyDecoder::kCapacity - decoder.Room();
    decoder.Feed(byte, now);
    ++fed;
    std::size_t after = KeyDecoder::kCapacity - decoder.Room();
    if (after - before > KeyDecoder::kMaxKeysPerByte) Fail("too many keys for one byte");
    if (decoder.Pending() && decoder.DeadlineMs() != now + platform::kLoneEscapeMs) {
      Fail("pending sequence without its deadline");
    }
    if (byte == 27) sawEscape = true;
    if (byte == 0) {
      expectedWithoutEscape += std::string_view("\0\3", 2);
    } else {
      expectedWithoutEscape.push_back(static_cast<char>(byte));
    }
  }
  decoder.Finish();
  if (decoder.Pending()) Fail("pending after Finish");
  out.Drain(decoder);
  if (out.keys.size() > fed * KeyDecoder::kMaxKeysPerByte) Fail("more keys than bytes allow");
  CheckPairs(out.keys);
  if (!sawEscape && out.keys != expectedWithoutEscape) Fail("plain input changed");
}

struct KnownKey {
  std::string_view sequence;
  uint8_t scan;
};

// Sequences that terminals send for the keys, each with the scan code it is.
constexpr KnownKey kKnownKeys[] = {
    {"\x1b[A", 72},    {"\x1b[B", 80},    {"\x1b[C", 77},   {"\x1b[D", 75},    {"\x1bOA", 72},
    {"\x1bOB", 80},    {"\x1bOC", 77},    {"\x1bOD", 75},   {"\x1b[H", 71},    {"\x1b[F", 79},
    {"\x1bOH", 71},    {"\x1bOF", 79},    {"\x1b[1~", 71},  {"\x1b[2~", 82},   {"\x1b[3~", 83},
    {"\x1b[4~", 79},   {"\x1b[5~", 73},   {"\x1b[6~", 81},  {"\x1bOP", 59},    {"\x1bOQ", 60},
    {"\x1bOR", 61},    {"\x1bOS", 62},    {"\x1b[15~", 63}, {"\x1b[17~", 64},  {"\x1b[18~", 65},
    {"\x1b[19~", 66},  {"\x1b[20~", 67},  {"\x1b[21~", 68}, {"\x1b[23~", 133}, {"\x1b[24~", 134},
    {"\x1b[1;5A", 72}, {"\x1b[3;2~", 83}, {"\x1b[[A", 59},  {"\x1b[[E", 63},
};
constexpr std::size_t kKnownKeyCount = sizeof(kKnownKeys) / sizeof(kKnownKeys[0]);

void FuzzTokens(const uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  Output out;
  std::string expected;
  uint64_t now = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (decoder.Room() < 16) out.Drain(decoder);
    uint8_t choice = data[i];
    now += choice & 0x03;  // keys of their own may follow each other at once
    std::size_t kind = (choice >> 2) % (kKnownKeyCount + 2);
    if (kind < kKnownKeyCount) {
      for (char c : kKnownKeys[kind].sequence) decoder.Feed(static_cast<uint8_t>(c), now);
      expected.push_back('\0');
      expected.push_back(static_cast<char>(kKnownKeys[kind].scan));
    } else if (kind == kKnownKeyCount) {
      decoder.Feed(27, now);
      now += platform::kLoneEscapeMs + (choice & 0x0F);
      expected.push_back(27);
    } else {
      uint8_t byte = i + 1 < size ? data[++i] : 'x';
      if (byte == 27) byte = 'e';
      decoder.Feed(byte, now);
      if (byte == 0) {
        expected += std::string_view("\0\3", 2);
      } else {
        expected.push_back(static_cast<char>(byte));
      }
    }
  }
  decoder.Finish();
  out.Drain(decoder);
  if (out.keys != expected) Fail("keys differ from the model");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    FuzzRaw(data + 1, size - 1);
  } else {
    FuzzTokens(data + 1, size - 1);
  }
  return 0;
}
