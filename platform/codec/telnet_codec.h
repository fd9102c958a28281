// Telnet on the caller's line as a pure state machine, so the kit never sees
// it: fed the bytes that arrived, the decoder gives the caller's data and the
// answers owed to the peer; the encoder escapes outgoing data. Nothing here
// does I/O, so both are tested and fuzzed on byte strings.
//
// Incoming: IAC IAC is the data byte 255; option negotiation and
// subnegotiation are consumed; TelnetDecode also drops the Enter key's
// partner (enter_key.h), so CR LF and CR NUL become one CR, also when the
// CR ends one read and the LF or NUL starts the next. Our side agrees to
// ECHO, SUPPRESS-GO-AHEAD and BINARY, the peer's side to SUPPRESS-GO-AHEAD and
// BINARY; everything else is refused. An answer is sent only when the
// option's state changes, and at most kTelnetAnswersPerOption times for each
// side of an option, so two parties can never answer each other forever, not
// even a peer that asks for and against an option in one breath.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/enter_key.h"

namespace platform {

constexpr uint8_t kTelnetIac = 255;
constexpr uint8_t kTelnetDont = 254;
constexpr uint8_t kTelnetDo = 253;
constexpr uint8_t kTelnetWont = 252;
constexpr uint8_t kTelnetWill = 251;
constexpr uint8_t kTelnetSb = 250;
constexpr uint8_t kTelnetSe = 240;
constexpr uint8_t kTelnetOptionBinary = 0;
constexpr uint8_t kTelnetOptionEcho = 1;
constexpr uint8_t kTelnetOptionSuppressGoAhead = 3;
constexpr uint8_t kTelnetAnswersPerOption = 8;

// What one side has said about an option. The board negotiated before the
// door started, so the door begins with every option unknown.
enum class TelnetOptionState : uint8_t { kUnknown, kEnabled, kDisabled };

struct TelnetDecoder {
  enum class Phase : uint8_t { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationIac };
  Phase phase = Phase::kData;
  uint8_t verb = 0;    // WILL, WONT, DO or DONT while its option byte is awaited
  EnterKeyRule enter;  // the partner of the last CR among the data
  TelnetOptionState ours[256] = {};
  TelnetOptionState theirs[256] = {};
  uint8_t oursAnswered[256] = {};  // answers given about each option
  uint8_t theirsAnswered[256] = {};
};

struct TelnetDecoded {
  std::size_t dataCount = 0;   // bytes written to data
  std::size_t replyCount = 0;  // bytes written to replies
};

// Decodes `size` bytes from the peer. `data` needs room for `size` bytes,
// `replies` for 3 * `size` (a negotiation split across reads is answered
// when its last byte arrives).
TelnetDecoded TelnetDecode(TelnetDecoder& decoder, const uint8_t* in, std::size_t size,
                           uint8_t* data, uint8_t* replies);

// Decodes one byte from the peer without the Enter rule, for a line that
// applies that rule itself: the data byte it completes, or -1; the answers
// owed (at most 3 bytes) are written to `replies`, their count added to
// `replyCount`.
int TelnetDecodeByte(TelnetDecoder& decoder, uint8_t byte, uint8_t* replies,
                     std::size_t& replyCount);

// The byte is a data byte by itself and leaves the decoder as it was, so a
// line may hand it on before it takes it.
inline bool TelnetPassesThrough(const TelnetDecoder& decoder, uint8_t byte) {
  return decoder.phase == TelnetDecoder::Phase::kData && byte != kTelnetIac;
}

// Escapes `size` data bytes for the peer into `out`, which needs room for
// 2 * `size`; returns the bytes written.
std::size_t TelnetEncode(const uint8_t* in, std::size_t size, uint8_t* out);

}  // namespace platform
