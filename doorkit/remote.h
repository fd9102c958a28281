// The caller's line and the output to both screens: the driver requests on
// ComPort, the carrier watch that ends the run when a remote caller hangs up,
// SendText, which shows a text locally and sends it to the caller, and
// SendRun, which does the same for a run of a screen's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_text.h"

// The two carrier-loss messages.
extern const ShortText kHangUpMessage;       // 0xFE " BUMMER! User hanged up on ya " BEL
extern const ShortText kCarrierLostMessage;  // 0xFE " CARRIER LOST! " BEL

bool CarrierPresent();
[[noreturn]] void EndOnCarrierLoss(const ShortText& message);
// Returns while the carrier is present or LocalMode is set; otherwise ends
// the run with the hang-up message.
void WatchCarrier();

uint8_t ReadRemoteChar();
void SendRemoteChar(uint8_t c);
// The driver's raw answers: 0x1954 for a port that opened; 0xFFFF for none waiting.
uint16_t OpenRemotePort();
void CloseRemotePort();
uint16_t PeekRemoteChar();

// The carrier test, then each character to both sides.
void SendText(const ShortText& text);
void ClearScreen();

// The most bytes the next SendRun may hold (at least 1): the room the
// caller's transmit buffer has left, and the local screen's, or in a local
// call the local screen's alone. No buffer then goes out inside a run,
// only at its end, just where a SendText of each byte would flush it.
std::size_t RunRoom();
// The bytes to both sides exactly as a SendText of each byte alone would
// send them: one carrier test, the whole run to the local screen, then,
// unless a pending failure stops the run here, to the caller. At most
// RunRoom() bytes.
void SendRun(const uint8_t* bytes, std::size_t count);
