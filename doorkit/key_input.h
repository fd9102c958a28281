// Key input from both sides and the pause. Keys come from the local keyboard
// and from the caller's line; the caller's ESC sequences and the extended
// pairs (0 and a PC scan code) of either side become one set of key codes.
// Every poll consults the carrier, so a hang-up ends the run wherever the
// door waits.
#pragma once

#include <cstdint>

// A typed character as its own value; cursor and extended keys as below.
using KeyCode = uint8_t;

constexpr KeyCode KeyBackspace = 8;
constexpr KeyCode KeyEnter = 13;
constexpr KeyCode KeyEscape = 27;
constexpr KeyCode KeyUp = 200;
constexpr KeyCode KeyRight = 204;
constexpr KeyCode KeyDelete = 205;
constexpr KeyCode KeyLeft = 206;
constexpr KeyCode KeyExtended8 = 207;  // the extended pair 0, 8
constexpr KeyCode KeyDown = 208;
constexpr KeyCode KeyAltT = 209;  // the extended pair 0, 20
constexpr KeyCode KeyAltC = 210;  // the extended pair 0, 46
constexpr KeyCode KeyAltJ = 211;  // the extended pair 0, 36
constexpr KeyCode KeyUnmapped = 255;

// A key waits at the local keyboard (it is not taken); then WatchCarrier.
bool LocalKeyWaiting();
// A byte waits in the caller's line (it is not taken); then WatchCarrier.
bool RemoteCharWaiting();
// Checks the carrier first (ending the run with the carrier-lost message in a
// remote call), then whether a key waits on a side in use: the local keyboard
// only in LocalMode, otherwise the local keyboard and then the caller's line.
bool KeyWaiting();
// The next local key byte, without echo; only called once a key is waiting.
uint8_t ReadLocalChar();
// Waits for the next key from either side, the local side first, and notes
// in DoorState.KeyTranslated whether it came from a sequence or a pair.
KeyCode ReadKeyCode();
// The deadline of a wait that only a key or a hang-up ends.
constexpr uint64_t kNoDeadline = UINT64_MAX;
// Waits until the first byte of a key waits on a side in use (true; it is
// not taken) or the monotonic clock reaches deadlineMs (false). The idle
// time between the tests lasts until input or the deadline, with no
// wake-ups in between.
bool AwaitKey(uint64_t deadlineMs);
// Waits that many hundredths of a second, or until a key waits (not taken).
void Pause(uint16_t hundredths);
