// The terminal key decoder of key_decoder.h.
#include "platform/codec/key_decoder.h"

namespace platform {
namespace {

constexpr uint8_t kEsc = 27;

// PC scan codes of the keys a terminal sends as sequences.
constexpr uint8_t kScanShiftTab = 15;
constexpr uint8_t kScanF1 = 59;
constexpr uint8_t kScanF6 = 64;
constexpr uint8_t kScanHome = 71;
constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanPageUp = 73;
constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kScanEnd = 79;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kScanPageDown = 81;
constexpr uint8_t kScanInsert = 82;
constexpr uint8_t kScanDelete = 83;
constexpr uint8_t kScanF11 = 133;
constexpr uint8_t kScanF12 = 134;
constexpr uint8_t kScanCtrlAt = 3;

// The PC scan codes of the letter keys, by keyboard row, as Alt with a
// letter gives them.
struct LetterRow {
  const char* letters;
  uint8_t firstScan;
};
constexpr LetterRow kLetterRows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};

// The scan code of a letter of either case, 0 for any other byte.
uint8_t LetterScan(uint8_t byte) {
  const uint8_t upper = byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
  for (const LetterRow& row : kLetterRows) {
    for (const char* l = row.letters; *l != '\0'; ++l) {
      if (*l == upper) return static_cast<uint8_t>(row.firstScan + (l - row.letters));
    }
  }
  return 0;
}

// The number of "ESC [ n ~" (and rxvt's "$", "^", "@" forms of it), 0 when
// the number is no key.
uint8_t NumberedKey(unsigned n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPageUp;
    case 6:
      return kScanPageDown;
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return static_cast<uint8_t>(kScanF1 + (n - 11));
  if (n >= 17 && n <= 21) return static_cast<uint8_t>(kScanF6 + (n - 17));
  return 0;
}

// The key of a sequence that ends in a letter, 0 when the letter is no key.
// Lower-case a to d are rxvt's modified arrows. "ESC [ R" is left out: it is
// also the answer to a cursor-position query, which must never become F3.
uint8_t LetterKey(uint8_t final, bool ss3) {
  switch (final) {
    case 'A':
    case 'a':
      return kScanUp;
    case 'B':
    case 'b':
      return kScanDown;
    case 'C':
    case 'c':
      return kScanRight;
    case 'D':
    case 'd':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'P':
      return kScanF1;
    case 'Q':
      return static_cast<uint8_t>(kScanF1 + 1);
    case 'R':
      return ss3 ? static_cast<uint8_t>(kScanF1 + 2) : 0;
    case 'S':
      return static_cast<uint8_t>(kScanF1 + 3);
    case 'Z':
      return ss3 ? 0 : kScanShiftTab;
    default:
      return 0;
  }
}

bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void KeyDecoder::Feed(uint8_t byte, uint64_t nowMs) {
  Expire(nowMs);
  switch (state_) {
    case State::kGround:
      Ground(byte);
      break;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (uint8_t scan = LetterScan(byte); scan != 0) {
        state_ = State::kGround;
        EmitExtended(scan);
      } else {
        EndSequence();
        Ground(byte);
      }
      break;
    case State::kCsi:
      // rxvt ends its shifted editing keys with "$", an intermediate byte
      // everywhere else.
      if (byte == '[' && parameterCount_ == 0 && !overlong_) {
        state_ = State::kCsiBracket;
      } else if (IsFinalByte(byte) || (byte == '$' && parameterCount_ > 0)) {
        Complete(byte);
      } else if (IsParameterByte(byte) || IsIntermediateByte(byte)) {
        StoreParameter(byte);
      } else {
        EndSequence();
        Ground(byte);
      }
      break;
    case State::kCsiBracket:
      if (byte >= 'A' && byte <= 'E') {
        state_ = State::kGround;
        EmitExtended(static_cast<uint8_t>(kScanF1 + (byte - 'A')));
      } else if (IsFinalByte(byte)) {
        state_ = State::kGround;
      } else {
        EndSequence();
        Ground(byte);
      }
      break;
    case State::kSs3:
      if (IsFinalByte(byte)) {
        Complete(byte);
      } else if (IsParameterByte(byte)) {
        StoreParameter(byte);
      } else {
        EndSequence();
        Ground(byte);
      }
      break;
  }
  if (Pending()) deadlineMs_ = nowMs + kLoneEscapeMs;
}

void KeyDecoder::Expire(uint64_t nowMs) {
  if (Pending() && nowMs >= deadlineMs_) EndSequence();
}

void KeyDecoder::Finish() {
  if (Pending()) EndSequence();
}

uint8_t KeyDecoder::TakeKey() {
  uint8_t key = keys_[first_];
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return key;
}

void KeyDecoder::StoreParameter(uint8_t byte) {
  if (parameterCount_ < kMaxParameters) {
    parameters_[parameterCount_++] = byte;
  } else {
    overlong_ = true;
  }
}

void KeyDecoder::Ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    parameterCount_ = 0;
    overlong_ = false;
  } else if (byte == 0) {
    EmitExtended(kScanCtrlAt);
  } else {
    Emit(byte);
  }
}

void KeyDecoder::EndSequence() {
  bool bare = parameterCount_ == 0 && !overlong_;
  switch (state_) {
    case State::kEscape:
      Emit(kEsc);
      break;
    case State::kCsi:
      if (bare) {
        Emit(kEsc);
        Emit('[');
      }
      break;
    case State::kSs3:
      if (bare) EmitExtended(LetterScan('O'));
      break;
    case State::kGround:
    case State::kCsiBracket:
      break;
  }
  state_ = State::kGround;
}

// Reads the parameters as "[number][;modifier]" and emits the key the final
// byte names; anything else is a sequence that is no key and is dropped.
void KeyDecoder::Complete(uint8_t final) {
  bool ss3 = state_ == State::kSs3;
  state_ = State::kGround;
  if (overlong_) return;
  unsigned numbers[2] = {0, 0};
  bool given[2] = {false, false};
  std::size_t field = 0;
  for (std::size_t i = 0; i < parameterCount_; ++i) {
    uint8_t b = parameters_[i];
    if (b == ';') {
      if (++field == 2) return;
    } else if (b >= '0' && b <= '9') {
      numbers[field] = numbers[field] * 10 + (b - '0');
      given[field] = true;
      if (numbers[field] > 999) return;
    } else {
      return;
    }
  }
  uint8_t scan = 0;
  if (!ss3 && (final == '~' || final == '$' || final == '^' || final == '@')) {
    scan = NumberedKey(numbers[0]);
  } else if (ss3 || !given[0] || numbers[0] == 1) {
    scan = LetterKey(final, ss3);
  }
  if (scan != 0) EmitExtended(scan);
}

void KeyDecoder::Emit(uint8_t key) {
  if (count_ == kCapacity) return;
  keys_[(first_ + count_) % kCapacity] = key;
  ++count_;
}

void KeyDecoder::EmitExtended(uint8_t scanCode) {
  Emit(0);
  Emit(scanCode);
}

}  // namespace platform
