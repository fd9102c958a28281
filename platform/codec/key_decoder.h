// Turns the bytes a terminal sends for its keys into the keys a PC keyboard
// gives: cursor, editing and function keys arrive as escape sequences (CSI
// "ESC [", SS3 "ESC O", the linux console's "ESC [ [") and leave as the
// extended pair 0 and the PC scan code. A pure state machine, fed one byte at
// a time with the time it was read, so that it can be tested with tables.
//
// Rules:
// - Modifiers ("ESC [1;5A", "ESC [3;2~") are dropped: Ctrl-Up is Up.
// - A complete sequence that is no key (an answer to a query, a key this
//   table lacks) is dropped whole, so none of its bytes become keys.
// - An ESC followed by a letter is Alt with that letter, as the PC gives it:
//   the extended pair 0 and the letter's scan code (Alt-T is 0, 20). "ESC O"
//   is a sequence's start; alone it is Alt-O.
// - An ESC that nothing follows within kLoneEscapeMs, or that is followed by
//   any other byte that cannot continue a sequence, is the Escape key, 27.
// - A sequence cut short (time-out, a byte that cannot continue it, end of
//   input) gives back ESC alone as 27, ESC "[" as the two keys typed and
//   ESC "O" as Alt-O; a longer fragment is dropped.
// - The NUL a terminal sends for Ctrl-@ is the PC's extended pair 0, 3, so it
//   never swallows the key after it as a scan code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// How long an ESC waits for the rest of its sequence. Sequences of one key
// arrive together; a person cannot type ESC and "[" this fast.
constexpr uint32_t kLoneEscapeMs = 50;

class KeyDecoder {
 public:
  static constexpr std::size_t kCapacity = 64;
  // A single byte fed can give at most this many keys (ESC "[" cut short by
  // a NUL gives 27, "[", 0, 3).
  static constexpr std::size_t kMaxKeysPerByte = 4;

  // Takes one byte read at nowMs; a pending sequence whose time is up is
  // ended first. Keys beyond the free room are lost: feed only while
  // Room() is at least kMaxKeysPerByte.
  void Feed(uint8_t byte, uint64_t nowMs);
  // Ends a pending sequence whose time-out has passed at nowMs, giving
  // back what its bytes stand for alone.
  void Expire(uint64_t nowMs);
  // Ends a pending sequence now (the input has ended).
  void Finish();

  // A sequence has begun and waits for more bytes until DeadlineMs().
  bool Pending() const { return state_ != State::kGround; }
  // What is pending is an ESC and nothing after it yet.
  bool EscapePending() const { return state_ == State::kEscape; }
  uint64_t DeadlineMs() const { return deadlineMs_; }

  bool HasKey() const { return count_ > 0; }
  std::size_t Room() const { return kCapacity - count_; }
  // The oldest decoded key byte; only while HasKey().
  uint8_t TakeKey();

 private:
  enum class State : uint8_t { kGround, kEscape, kCsi, kCsiBracket, kSs3 };

  void Ground(uint8_t byte);
  // Ends the pending sequence as cut short: the keys its bytes give alone.
  void EndSequence();
  // Keeps a parameter or intermediate byte; a sequence with too many of them
  // is marked overlong and later dropped whole.
  void StoreParameter(uint8_t byte);
  void Complete(uint8_t final);
  void Emit(uint8_t key);
  void EmitExtended(uint8_t scanCode);

  State state_ = State::kGround;
  uint64_t deadlineMs_ = 0;
  // Parameter and intermediate bytes of the sequence being read.
  static constexpr std::size_t kMaxParameters = 16;
  uint8_t parameters_[kMaxParameters] = {};
  std::size_t parameterCount_ = 0;
  bool overlong_ = false;

  uint8_t keys_[kCapacity] = {};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace platform
