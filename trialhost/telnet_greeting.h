// The trial host's side of a telnet caller's first moments: the offer that
// puts the caller's client in character mode (we echo, no go-ahead), and a
// decoder for the answers that come back, so that they are consumed before
// the door takes the line over. The decoder is pure: it is fed the bytes at
// the front of the caller's stream and says how many of them are telnet
// commands the host may take, what to answer, and whether typed data begins.
// It is not the door's decoder (platform/codec/telnet_codec.h), which takes every
// byte it is fed and agrees to BINARY: the host must leave typed bytes in
// the socket for the door, and refuses every option but its own two offers.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/codec/telnet_codec.h"

namespace trialhost {

// IAC WILL ECHO, IAC WILL SUPPRESS-GO-AHEAD.
inline constexpr uint8_t kCharacterModeOffer[] = {
    platform::kTelnetIac, platform::kTelnetWill, platform::kTelnetOptionEcho,
    platform::kTelnetIac, platform::kTelnetWill, platform::kTelnetOptionSuppressGoAhead};

struct GreetingState {
  bool echoAnswered = false;
  bool suppressGoAheadAnswered = false;
  bool echoAccepted = false;
  bool suppressGoAheadAccepted = false;
  // Options of the caller's we already refused, and requests for options of
  // ours we already declined: a repeated request gets no second answer, so
  // two sides that disagree never loop.
  std::bitset<256> refusedWill;
  std::bitset<256> declinedDo;
};

struct GreetingStep {
  std::size_t consumed = 0;      // leading bytes that were whole telnet commands
  bool dataAhead = false;        // the next byte is the caller's typing (IAC IAC included)
  bool incomplete = false;       // the bytes end inside a command; more must come
  std::vector<uint8_t> answers;  // to send to the caller
};

// Reads the telnet commands at the front of bytes; stops at the first data
// byte or at a command that is not complete yet.
GreetingStep ReadGreetingReplies(std::span<const uint8_t> bytes, GreetingState& state);

// Both offers have been answered, one way or the other.
bool GreetingAnswered(const GreetingState& state);

}  // namespace trialhost
