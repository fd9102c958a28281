// Key input and the pause: the waiting tests of both sides, the translation
// of ESC sequences and extended pairs into key codes, and the pause on the
// monotonic clock. Every wait polls; between rounds that found nothing the
// platform sleeps until input or a hang-up arrives (or the pause is over),
// which changes only the idle time, never the order of the tests.
#include "doorkit/key_input.h"

#include <algorithm>

#include "doorkit/door_state.h"
#include "doorkit/remote.h"
#include "platform/seam/platform.h"

namespace {

// How long the caller's terminal gets to send the rest of an ESC sequence.
constexpr uint16_t kSequenceWait = 25;

// The line's look-ahead answer when no byte waits.
constexpr uint16_t kNoCharWaiting = 0xFFFF;

// The first byte of an extended pair.
constexpr uint8_t kExtendedPairLead = 0;

struct ExtendedKey {
  uint8_t scanCode;
  KeyCode code;
};

// The second bytes of extended pairs that have a key code; any other gives
// KeyUnmapped.
constexpr ExtendedKey kExtendedKeyTable[] = {
    {8, KeyExtended8}, {20, KeyAltT},  {27, KeyEscape}, {36, KeyAltJ},   {46, KeyAltC}, {72, KeyUp},
    {75, KeyLeft},     {77, KeyRight}, {80, KeyDown},   {83, KeyDelete}, {254, 254},
};

KeyCode TranslateExtendedKey(uint8_t scanCode) {
  for (const ExtendedKey& key : kExtendedKeyTable) {
    if (key.scanCode == scanCode) return key.code;
  }
  return KeyUnmapped;
}

KeyCode TranslateCursorKey(uint8_t finalChar) {
  switch (finalChar) {
    case 'A':
      return KeyUp;
    case 'B':
      return KeyDown;
    case 'C':
      return KeyRight;
    case 'D':
      return KeyLeft;
    default:
      return KeyUnmapped;
  }
}

// Notes that the code stands for a key of the PC keyboard or the caller's
// terminal rather than a byte typed.
KeyCode Translated(KeyCode code) {
  DoorState.KeyTranslated = true;
  return code;
}

bool IsLetter(uint16_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// A control sequence's parameter bytes ("0" to "?") and its final byte ("@"
// to "~").
bool IsParameterByte(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The rest of a caller's control sequence after ESC "[", taken whole so that
// none of it becomes text: parameter bytes up to one final byte. Only the
// bare cursor keys have codes of their own; every other sequence, one cut
// short (nothing more within the sequence wait) and one broken by a byte that
// can neither continue nor end it (that byte taken with it) are KeyUnmapped.
KeyCode ReadControlSequence() {
  uint8_t byte = ReadRemoteChar();
  if (IsFinalByte(byte)) return TranslateCursorKey(byte);
  while (IsParameterByte(byte)) {
    if (!RemoteCharWaiting()) Pause(kSequenceWait);
    if (!RemoteCharWaiting()) return KeyUnmapped;
    byte = ReadRemoteChar();
  }
  return KeyUnmapped;
}

// Whether the first byte of a key waits: in LocalMode at the local keyboard
// only, otherwise on either side.
bool FirstCharWaiting() {
  if (DoorState.LocalMode) return LocalKeyWaiting();
  return LocalKeyWaiting() || RemoteCharWaiting();
}

// The first byte of a key: in LocalMode from the local keyboard only,
// otherwise from whichever side has one, the local side winning a tie.
uint8_t ReadFirstChar() {
  AwaitKey(kNoDeadline);
  if (DoorState.LocalMode) return ReadLocalChar();
  return LocalKeyWaiting() ? ReadLocalChar() : ReadRemoteChar();
}

}  // namespace

bool LocalKeyWaiting() {
  bool waiting = platform::ThePlatform().keyboard->KeyWaiting();
  WatchCarrier();
  return waiting;
}

bool RemoteCharWaiting() {
  bool waiting = PeekRemoteChar() != kNoCharWaiting;
  WatchCarrier();
  return waiting;
}

bool KeyWaiting() {
  if (!CarrierPresent() && !DoorState.LocalMode) EndOnCarrierLoss(kCarrierLostMessage);
  if (DoorState.LocalMode) return LocalKeyWaiting();
  return LocalKeyWaiting() || RemoteCharWaiting();
}

uint8_t ReadLocalChar() { return platform::ThePlatform().keyboard->ReadKey(); }

KeyCode ReadKeyCode() {
  DoorState.KeyTranslated = false;
  uint8_t current = ReadFirstChar();

  // The rest of an ESC sequence always comes from the caller's line, even
  // after a local ESC and in LocalMode; whatever is not taken here stays in
  // the line's buffer as keys of their own.
  if (current == KeyEscape) {
    if (!RemoteCharWaiting()) Pause(kSequenceWait);
    if (!RemoteCharWaiting()) return KeyEscape;
    current = ReadRemoteChar();
    if (!RemoteCharWaiting()) Pause(kSequenceWait);
    if (RemoteCharWaiting()) {
      if (current == '[') return Translated(ReadControlSequence());
      if (current == 'O' && IsLetter(PeekRemoteChar())) {
        return Translated(TranslateCursorKey(ReadRemoteChar()));
      }
    }
  }

  // An extended pair: the second byte may come from either side.
  if (current == kExtendedPairLead) {
    if (!LocalKeyWaiting() && !RemoteCharWaiting()) return current;
    uint8_t scanCode = LocalKeyWaiting() ? ReadLocalChar() : ReadRemoteChar();
    return Translated(TranslateExtendedKey(scanCode));
  }
  return current;
}

bool AwaitKey(uint64_t deadlineMs) {
  platform::Clock& clock = *platform::ThePlatform().clock;
  while (!FirstCharWaiting()) {
    // Without a deadline only input or a hang-up ends the idle time (a line
    // whose carrier must be looked at now and then sees to that itself).
    uint32_t maxMs = platform::Wait::kNoTimeLimit;
    if (deadlineMs != kNoDeadline) {
      const uint64_t now = clock.MonotonicMs();
      if (now >= deadlineMs) return false;
      maxMs = static_cast<uint32_t>(
          std::min<uint64_t>(deadlineMs - now, platform::Wait::kNoTimeLimit - 1));
    }
    // A local call never reads the line while it waits, so the wait leaves
    // the line out too.
    platform::ThePlatform().wait->WaitForInput(maxMs, !DoorState.LocalMode);
  }
  return true;
}

void Pause(uint16_t hundredths) {
  platform::Clock& clock = *platform::ThePlatform().clock;
  platform::Wait& wait = *platform::ThePlatform().wait;
  const uint64_t start = clock.MonotonicMs();
  const uint64_t length = uint64_t{hundredths} * 10;
  for (;;) {
    if (KeyWaiting()) return;
    const uint64_t elapsed = clock.MonotonicMs() - start;
    if (elapsed >= length) return;
    // The rest of the pause at most: it ends on time however often the
    // idle time is cut short.
    wait.WaitForInput(static_cast<uint32_t>(length - elapsed), !DoorState.LocalMode);
  }
}
