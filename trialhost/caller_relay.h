// What the trial host does to the bytes between a caller and a door when it
// relays them instead of handing the door the caller's socket: translation
// for a UTF-8 caller, telnet for a door whose side speaks none, or both.
//
// - Translation: the door's CP437 goes to the caller as UTF-8, and the
//   caller's UTF-8 reaches the door as CP437; a character with no CP437
//   form, and bytes that are no UTF-8, are dropped.
// - A door side that speaks telnet (a socket pair that is the door's telnet
//   line): the door and the caller negotiate with each other, so telnet
//   commands pass untouched both ways and only the data between them is
//   translated; IAC IAC is the data byte 255 (in CP437 a blank, U+00A0).
// - A door side that speaks none (the connection the door makes to the
//   host, or its standard input and output): the host is the caller's telnet
//   peer, as the door's own line would be: it takes the caller's commands
//   and answers them, hands on CR LF and CR NUL as one CR, and escapes the
//   door's byte 255 as IAC IAC.
//
// Pure: bytes in, bytes out, with the state of sequences split across reads
// kept between calls, so it is tested on byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/codec/cp437.h"
#include "platform/codec/telnet_codec.h"

namespace trialhost {

struct RelayMode {
  bool doorSpeaksTelnet = true;
  bool translate = false;  // the caller's terminal speaks UTF-8
};

class CallerRelay {
 public:
  explicit CallerRelay(RelayMode mode) : mode_(mode) {}

  // Bytes from the caller: appends what the door gets to toDoor and the
  // telnet answers owed to the caller to toCaller.
  void FromCaller(const uint8_t* bytes, std::size_t size, std::string& toDoor,
                  std::string& toCaller);
  // Bytes from the door: appends what the caller gets to toCaller.
  void FromDoor(const uint8_t* bytes, std::size_t size, std::string& toCaller);

 private:
  // Tells the data of a telnet stream from its commands, a byte at a time.
  class TelnetSplitter {
   public:
    // Appends a byte of a command to out as it is; true with the data byte
    // in `data` when the byte is data or ends an IAC IAC.
    bool Feed(uint8_t byte, std::string& out, uint8_t& data);

   private:
    enum class Phase : uint8_t { kData, kIac, kOption, kSubnegotiation, kSubnegotiationIac };
    void Command(uint8_t byte, std::string& out);
    Phase phase_ = Phase::kData;
  };

  // One data byte on its way, translated and escaped as the other side
  // needs it (a byte of a UTF-8 sequence may give nothing yet).
  void ToDoor(uint8_t data, std::string& toDoor);
  void ToCaller(uint8_t data, std::string& toCaller);

  RelayMode mode_;
  TelnetSplitter fromCaller_;
  TelnetSplitter fromDoor_;
  platform::TelnetDecoder telnet_;
  platform::Utf8Decoder utf8_;
};

}  // namespace trialhost
