// Fuzzes the kit's key input (ReadKeyCode over the fake line, keyboard and
// clock): arbitrary bytes from both sides, arriving at arbitrary times, in a
// remote or a local call, with the carrier dropping at an arbitrary moment.
//
// Input: byte 0 holds the flags (bit 0 LocalMode, bit 1 the carrier drops at
// the time in bytes 1 and 2, in ms). Then pairs (control, byte): control's
// top bit is the side (1 the local keyboard, 0 the caller), its low seven
// bits the time since the previous byte (below 0x70 in ms, above in tenths
// of a second).
//
// Checked: every call ends; a byte is read only after its side reported one
// waiting; each code is the one the table gives for the bytes that call took
// (the rest of an ESC sequence from the caller's line only), marked as
// translated exactly when it came from a sequence or a pair; every byte is
// taken exactly once; a carrier loss ends a remote call with exit code 0,
// the local screen cleared and one of the two messages, nothing sent to the
// caller, the port closed; a local call never ends for lack of carrier.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "doorkit/key_input.h"
#include "doorkit/remote.h"
#include "testing/fake_platform.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "ReadKeyCode: %s\n", what);
  std::abort();
}

enum class Side : uint8_t { kLocal, kRemote };

struct Taken {
  Side side;
  uint8_t byte;
};

// Forwards to the fake line and keyboard, and checks that every read follows
// a waiting test that found a byte on that side; records what was read.
class CheckedLine : public platform::Line {
 public:
  CheckedLine(platform::FakeLine& line, std::vector<Taken>& taken) : line_(line), taken_(taken) {}
  uint16_t Initialise(uint16_t port) override { return line_.Initialise(port); }
  void Deinitialise(uint16_t port) override { line_.Deinitialise(port); }
  uint16_t Status(uint16_t port) override {
    Poll();
    return line_.Status(port);
  }
  void Send(uint16_t port, uint8_t byte) override { line_.Send(port, byte); }
  void SendBytes(uint16_t port, const uint8_t* bytes, std::size_t count) override {
    line_.SendBytes(port, bytes, count);
  }
  std::size_t TransmitRoom(uint16_t port) override { return line_.TransmitRoom(port); }
  uint8_t Receive(uint16_t port) override {
    if (!byteSeen_) Fail("a byte read from the line before a look-ahead found one");
    byteSeen_ = false;
    uint8_t b = line_.Receive(port);
    taken_.push_back({Side::kRemote, b});
    return b;
  }
  uint16_t Peek(uint16_t port) override {
    Poll();
    uint16_t answer = line_.Peek(port);
    if (answer != 0xFFFF) byteSeen_ = true;
    return answer;
  }
  void Flush() override { line_.Flush(); }

  // A wait that polls a million times without the clock moving never ends.
  void Poll() {
    if (++polls_ > 1000000) Fail("polls without end");
  }
  void NewCall() { polls_ = 0; }

 private:
  platform::FakeLine& line_;
  std::vector<Taken>& taken_;
  bool byteSeen_ = false;
  long polls_ = 0;
};

class CheckedKeyboard : public platform::Keyboard {
 public:
  CheckedKeyboard(platform::FakeKeyboard& keyboard, std::vector<Taken>& taken)
      : keyboard_(keyboard), taken_(taken) {}
  bool KeyWaiting() override {
    bool waiting = keyboard_.KeyWaiting();
    if (waiting) keySeen_ = true;
    return waiting;
  }
  uint8_t ReadKey() override {
    if (!keySeen_) Fail("a key read before a waiting test found one");
    keySeen_ = false;
    uint8_t b = keyboard_.ReadKey();
    taken_.push_back({Side::kLocal, b});
    return b;
  }
  void SetEndOfInputEndsRun(bool ends) override { keyboard_.SetEndOfInputEndsRun(ends); }

 private:
  platform::FakeKeyboard& keyboard_;
  std::vector<Taken>& taken_;
  bool keySeen_ = false;
};

uint8_t Extended(uint8_t scan) {
  switch (scan) {
    case 8:
      return 207;
    case 20:
      return 209;
    case 27:
      return 27;
    case 36:
      return 211;
    case 46:
      return 210;
    case 72:
      return 200;
    case 75:
      return 206;
    case 77:
      return 204;
    case 80:
      return 208;
    case 83:
      return 205;
    case 254:
      return 254;
    default:
      return 255;
  }
}

uint8_t Cursor(uint8_t final) {
  switch (final) {
    case 'A':
      return 200;
    case 'B':
      return 208;
    case 'C':
      return 204;
    case 'D':
      return 206;
    default:
      return 255;
  }
}

bool Letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
bool Parameter(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool Final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

void CheckTranslated(bool translated, bool expected) {
  if (translated != expected) Fail("a code marked translated wrongly");
}

// The code the key table gives for the bytes one call took, and whether it
// is marked as translated from a sequence or a pair.
void CheckCode(const std::vector<Taken>& s, uint8_t code, bool translated, bool localMode) {
  if (s.empty()) Fail("a call took no byte");
  if (localMode && s[0].side != Side::kLocal) Fail("a first byte from the line in LocalMode");
  uint8_t first = s[0].byte;
  std::size_t next = 1;
  uint8_t current = first;
  if (first == 27) {
    if (s.size() == 1) {
      if (code != 27) Fail("a lone ESC is not 27");
      CheckTranslated(translated, false);
      return;
    }
    if (s[1].side != Side::kRemote) Fail("the rest of an ESC sequence from the keyboard");
    current = s[1].byte;
    next = 2;
    const bool sequence = (current == '[' && s.size() >= 3) || (current == 'O' && s.size() == 3);
    for (std::size_t i = 2; sequence && i < s.size(); ++i) {
      if (s[i].side != Side::kRemote) Fail("the rest of an ESC sequence from the keyboard");
    }
    // ESC "[" and the rest: parameter bytes, then a final byte, a byte that
    // breaks the sequence, or nothing more (the last byte a parameter).
    if (current == '[' && s.size() >= 3) {
      for (std::size_t i = 2; i + 1 < s.size(); ++i) {
        if (!Parameter(s[i].byte)) Fail("a control sequence went on past its end");
      }
      uint8_t last = s.back().byte;
      uint8_t want = s.size() == 3 && Final(last) ? Cursor(last) : 255;
      if (code != want) Fail("a control sequence translated wrongly");
      CheckTranslated(translated, true);
      return;
    }
    if (current == 'O' && s.size() == 3) {
      if (!Letter(s[2].byte)) Fail("ESC O took a byte that is no letter");
      if (code != Cursor(s[2].byte)) Fail("an ESC O key translated wrongly");
      CheckTranslated(translated, true);
      return;
    }
  }
  if (current == 0 && next < s.size()) {
    if (next + 1 != s.size()) Fail("an extended pair took too many bytes");
    if (code != Extended(s[next].byte)) Fail("an extended pair translated wrongly");
    CheckTranslated(translated, true);
    return;
  }
  if (next != s.size()) Fail("a key took bytes it does not use");
  if (code != current) Fail("a plain byte changed");
  CheckTranslated(translated, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool localMode = data[0] & 1;
  const bool drop = data[0] & 2;
  const uint64_t dropAtMs = data[1] | (data[2] << 8);

  platform::FakePlatform fake;
  std::vector<Taken> taken;
  CheckedLine line(fake.line, taken);
  CheckedKeyboard keyboard(fake.keyboard, taken);
  platform::ThePlatform().line = &line;
  platform::ThePlatform().keyboard = &keyboard;
  DoorState = DoorStateRecord{};
  DoorState.LocalMode = localMode;
  DoorState.ComPort = 1;
  PendingIoError = 0;
  OpenConsole(platform::kStandardOutput);
  if (drop) fake.line.DropCarrierAt(dropAtMs);

  std::size_t localCount = 0;
  std::size_t remoteCount = 0;
  uint64_t at = 0;
  for (std::size_t i = 3; i + 1 < size && i < 3 + 2 * 400; i += 2) {
    uint8_t control = data[i];
    uint8_t delta = control & 0x7F;
    at += delta < 0x70 ? delta : (delta - 0x6F) * 100u;
    std::string byte(1, static_cast<char>(data[i + 1]));
    if (control & 0x80) {
      fake.keyboard.Press(byte, at);
      ++localCount;
    } else {
      fake.line.Deliver(byte, at);
      ++remoteCount;
    }
  }
  const uint64_t lastAt = at;

  std::size_t takenLocal = 0;
  std::size_t takenRemote = 0;
  auto bytesLeft = [&] {
    if (localMode) return takenLocal < localCount;
    return takenLocal < localCount || takenRemote < remoteCount;
  };
  while (bytesLeft()) {
    std::size_t before = taken.size();
    line.NewCall();
    int code = -1;
    std::optional<int> ended = platform::RunToEnd([&] { code = ReadKeyCode(); });
    if (ended) {
      if (*ended != 0) Fail("the run ended with a code other than 0");
      if (localMode) Fail("a local call ended for lack of carrier");
      if (!drop || fake.clock.monotonicMs < dropAtMs) Fail("the run ended with the carrier up");
      const std::string& screen = fake.files.output;
      const std::string hangUp = "\x1b[0m\x1b[2J\x1b[H\xfe BUMMER! User hanged up on ya \a\r\n";
      const std::string lost = "\x1b[0m\x1b[2J\x1b[H\xfe CARRIER LOST! \a\r\n";
      if (screen != hangUp && screen != lost) Fail("the local screen shows the wrong ending");
      if (!fake.line.sent.empty()) Fail("bytes sent to the caller after the loss");
      if (!fake.line.deinitialised) Fail("the port was not closed");
      return 0;
    }
    if (fake.clock.monotonicMs > lastAt + 10000) Fail("a key took far longer than its bytes");
    std::vector<Taken> call(taken.begin() + static_cast<std::ptrdiff_t>(before), taken.end());
    CheckCode(call, static_cast<uint8_t>(code), DoorState.KeyTranslated, localMode);
    for (const Taken& t : call) ++(t.side == Side::kLocal ? takenLocal : takenRemote);
    if (takenLocal > localCount || takenRemote > remoteCount) Fail("a byte taken twice");
    fake.trace.Clear();
  }
  if (!fake.files.output.empty() || !fake.line.sent.empty()) Fail("key input wrote something");
  return 0;
}
