// The caller's line and the output to both screens: the driver requests on
// ComPort, the carrier watch that ends the run when a remote caller hangs up,
// and SendText, which shows a text locally and sends it to the caller.
#pragma once

#include <cstdint>

#include "common/short_text.h"

// The two carrier-loss messages.
extern const ShortText kHangUpMessage;       // 0xFE " BUMMER! User hanged up on ya " BEL
extern const ShortText kCarrierLostMessage;  // 0xFE " CARRIER LOST! " BEL

bool CarrierPresent();
// Returns while the carrier is present or LocalMode is set; otherwise ends
// the run with the hang-up message.
void WatchCarrier();
[[noreturn]] void EndOnCarrierLoss(const ShortText& message);

uint8_t ReadRemoteChar();
void SendRemoteChar(uint8_t c);
// The driver's raw answers: 0x1954 for a port that opened; 0xFFFF for none waiting.
uint16_t OpenRemotePort();
void CloseRemotePort();
uint16_t PeekRemoteChar();

void SendText(const ShortText& text);
void ClearScreen();
