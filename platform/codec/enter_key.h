// The Enter key as today's clients send it, on every caller line and on the
// keyboard of a call whose caller types on standard input: CR is Enter; an
// LF or NUL right behind a CR is that Enter key's partner (clients that end
// lines in CR LF, telnet's CR NUL) and no key; an LF that follows anything
// else is Enter on its own (clients that end lines in LF) and reaches the
// kit as CR. A pure state machine over the bytes as they are taken, so the
// line can look at a byte without moving it on.
#pragma once

#include <cstdint>

namespace platform {

class EnterKeyRule {
 public:
  static constexpr uint8_t kCr = 13;
  static constexpr uint8_t kLf = 10;
  static constexpr uint8_t kNul = 0;

  // The byte, coming next, is the partner of the CR before it.
  bool IsPartner(uint8_t byte) const { return afterCr_ && (byte == kLf || byte == kNul); }
  // The last byte taken was a CR, so only the next byte's value tells its
  // partner from a key.
  bool AfterCr() const { return afterCr_; }
  // The key a byte that is no partner gives: a lone LF is Enter.
  static uint8_t KeyOf(uint8_t byte) { return byte == kLf ? kCr : byte; }

  // Takes the next byte: true when it is a partner, which is dropped.
  bool DropsPartner(uint8_t byte) {
    bool partner = IsPartner(byte);
    afterCr_ = !partner && byte == kCr;
    return partner;
  }
  // Takes the next byte: false for a partner, else true with its key in
  // `byte`.
  bool Feed(uint8_t& byte) {
    if (DropsPartner(byte)) return false;
    byte = KeyOf(byte);
    return true;
  }

 private:
  bool afterCr_ = false;
};

}  // namespace platform
