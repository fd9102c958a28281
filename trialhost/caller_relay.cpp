// The relay's byte rules; see caller_relay.h.
#include "trialhost/caller_relay.h"

#include <algorithm>

namespace trialhost {
namespace {

using platform::kTelnetIac;

void Append(std::string& out, const uint8_t* bytes, std::size_t size) {
  out.append(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

// Bytes FF FB 01 82 show the path: FF is held back, FB writes FF FB to out, 01 follows as the
// option, and 82 comes back as data. The phase outlives the call, so a command may be split
// between reads at any byte; data is set only when the result is true.
bool CallerRelay::TelnetSplitter::Feed(uint8_t byte, std::string& out, uint8_t& data) {
  switch (phase_) {
    case Phase::kData:
      if (byte == kTelnetIac) {
        phase_ = Phase::kIac;  // a command or IAC IAC: the next byte tells
        return false;
      }
      data = byte;
      return true;
    case Phase::kIac:
      if (byte == kTelnetIac) {
        phase_ = Phase::kData;
        data = byte;
        return true;
      }
      // The IAC held back in kData is written only now that its next byte proved it a command.
      out += static_cast<char>(kTelnetIac);
      Command(byte, out);
      return false;
    case Phase::kOption:
      out += static_cast<char>(byte);
      phase_ = Phase::kData;
      return false;
    case Phase::kSubnegotiation:
      out += static_cast<char>(byte);
      if (byte == kTelnetIac) phase_ = Phase::kSubnegotiationIac;
      return false;
    case Phase::kSubnegotiationIac:
      // IAC SE ends it, IAC IAC is a 255 of its parameters; any other
      // command ends it too, as the door's decoder takes it, so a peer that
      // never sends IAC SE cannot keep the rest of the call untranslated.
      if (byte == platform::kTelnetSe) {
        out += static_cast<char>(byte);
        phase_ = Phase::kData;
      } else if (byte == kTelnetIac) {
        out += static_cast<char>(byte);
        phase_ = Phase::kSubnegotiation;
      } else {
        // The IAC before this byte went out in kSubnegotiation, so Command adds the byte alone.
        Command(byte, out);
      }
      return false;
  }
  return false;
}

void CallerRelay::TelnetSplitter::Command(uint8_t byte, std::string& out) {
  out += static_cast<char>(byte);
  // WILL, WONT, DO and DONT (251 to 254) take one option byte. IAC, 255, would pass this test too,
  // but Feed handles it before either call.
  phase_ = byte >= platform::kTelnetWill ? Phase::kOption
           : byte == platform::kTelnetSb ? Phase::kSubnegotiation
                                         : Phase::kData;
}

void CallerRelay::ToDoor(uint8_t data, std::string& toDoor) {
  auto put = [&](uint8_t byte) {
    toDoor += static_cast<char>(byte);
    if (byte == kTelnetIac && mode_.doorSpeaksTelnet) toDoor += static_cast<char>(kTelnetIac);
  };
  if (!mode_.translate) {
    put(data);
    return;
  }
  char32_t characters[2];
  // A byte inside a sequence gives a count of 0 and utf8_ keeps the part: C3, then A9 in a later
  // read, puts one 82.
  const std::size_t count = platform::DecodeUtf8(utf8_, data, characters);
  for (std::size_t i = 0; i < count; ++i) {
    if (const std::optional<uint8_t> cp437 = platform::UnicodeToCp437(characters[i])) put(*cp437);
  }
}

void CallerRelay::ToCaller(uint8_t data, std::string& toCaller) {
  if (!mode_.translate) {
    toCaller += static_cast<char>(data);
    // Doubled in either mode, since the caller's side is telnet even when the door's is not; for a
    // telnet door this restores the pair that Feed reduced to one byte.
    if (data == kTelnetIac) toCaller += static_cast<char>(kTelnetIac);
    return;
  }
  // UTF-8 has no byte 255 to escape.
  uint8_t encoded[platform::kUtf8MaxBytes];
  Append(toCaller, encoded, platform::EncodeUtf8(platform::Cp437ToUnicode(data), encoded));
}

void CallerRelay::FromCaller(const uint8_t* bytes, std::size_t size, std::string& toDoor,
                             std::string& toCaller) {
  if (mode_.doorSpeaksTelnet) {
    for (std::size_t i = 0; i < size; ++i) {
      uint8_t data = 0;
      if (fromCaller_.Feed(bytes[i], toDoor, data)) ToDoor(data, toDoor);
    }
    return;
  }
  constexpr std::size_t kChunk = 1024;
  uint8_t data[kChunk];
  // TelnetDecode is given no size for this buffer, so it has to grow with kChunk.
  uint8_t replies[3 * kChunk];
  for (std::size_t at = 0; at < size; at += kChunk) {
    const std::size_t n = std::min(kChunk, size - at);
    const platform::TelnetDecoded got =
        platform::TelnetDecode(telnet_, bytes + at, n, data, replies);
    Append(toCaller, replies, got.replyCount);
    for (std::size_t i = 0; i < got.dataCount; ++i) ToDoor(data[i], toDoor);
  }
}

void CallerRelay::FromDoor(const uint8_t* bytes, std::size_t size, std::string& toCaller) {
  for (std::size_t i = 0; i < size; ++i) {
    // A door without telnet skips Feed, so its 255 stays plain data and cannot begin a command.
    uint8_t data = bytes[i];
    if (!mode_.doorSpeaksTelnet || fromDoor_.Feed(bytes[i], toCaller, data)) {
      ToCaller(data, toCaller);
    }
  }
}

}  // namespace trialhost
