// The caller's line and the output to both screens: the driver requests on
// ComPort, the carrier watch that ends the run when a remote caller hangs up,
// and SendText, which shows a text locally and sends it to the caller.
//
// A screen passes the carrier test, the local screen's write and the send
// once for every byte: those are inline, and the line and the files answer
// them from memory where they can (platform.h), so a byte costs no call.
#pragma once

#include <cstdint>

#include "common/io_error.h"
#include "common/short_text.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "platform/platform.h"

// The two carrier-loss messages.
extern const ShortText kHangUpMessage;       // 0xFE " BUMMER! User hanged up on ya " BEL
extern const ShortText kCarrierLostMessage;  // 0xFE " CARRIER LOST! " BEL

inline platform::Line& RemoteLine() { return *platform::ThePlatform().line; }

inline bool CarrierPresent() {
  constexpr uint16_t kCarrierDetect = 0x80;
  uint16_t status;
  if (!RemoteLine().KnownStatus(DoorState.ComPort, status)) {
    status = RemoteLine().Status(DoorState.ComPort);
  }
  return (status & kCarrierDetect) != 0;
}

[[noreturn]] void EndOnCarrierLoss(const ShortText& message);

// Returns while the carrier is present or LocalMode is set; otherwise ends
// the run with the hang-up message.
inline void WatchCarrier() {
  // The status is asked for in a local call too: the port is open either way.
  if (CarrierPresent()) return;
  if (DoorState.LocalMode) return;
  EndOnCarrierLoss(kHangUpMessage);
}

uint8_t ReadRemoteChar();
inline void SendRemoteChar(uint8_t c) {
  if (!RemoteLine().HoldByte(DoorState.ComPort, c)) RemoteLine().Send(DoorState.ComPort, c);
}
// The driver's raw answers: 0x1954 for a port that opened; 0xFFFF for none waiting.
uint16_t OpenRemotePort();
void CloseRemotePort();
uint16_t PeekRemoteChar();

// One character to both sides: the local screen, then, unless a pending
// failure stops the run here first, the caller. No carrier test.
inline void ShowAndSend(uint8_t c) {
  WriteChar(Console(), c);
  CheckIo();
  if (!DoorState.LocalMode) SendRemoteChar(c);
}

// The carrier test, then each character to both sides.
void SendText(const ShortText& text);
// SendText of a one-character text, inline for a screen shown byte by byte.
inline void SendChar(uint8_t c) {
  WatchCarrier();
  ShowAndSend(c);
}
void ClearScreen();
