// The caller's line and the output to both screens. Every driver request
// goes to the bound line with DoorState.ComPort; the kit keeps no buffer of
// its own, so a text goes out one send request per character, each right
// after the same character has reached the local screen.
#include "doorkit/remote.h"

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "platform/platform.h"

const ShortText kHangUpMessage = "\xFE BUMMER! User hanged up on ya \a";
const ShortText kCarrierLostMessage = "\xFE CARRIER LOST! \a";

void EndOnCarrierLoss(const ShortText& message) {
  // Local mode first: the clear-screen below and anything after it must not
  // reach the line, and the carrier check inside SendText must not come back here.
  DoorState.LocalMode = true;
  ClearScreen();
  WriteText(Console(), message);
  WriteLineEnd(Console());
  CheckIo();
  CloseRemotePort();
  HaltProgram(0);
}

uint8_t ReadRemoteChar() { return RemoteLine().Receive(DoorState.ComPort); }

uint16_t OpenRemotePort() { return RemoteLine().Initialise(DoorState.ComPort); }

void CloseRemotePort() { RemoteLine().Deinitialise(DoorState.ComPort); }

uint16_t PeekRemoteChar() { return RemoteLine().Peek(DoorState.ComPort); }

void SendText(const ShortText& text) {
  WatchCarrier();
  for (std::size_t i = 0; i < text.Length(); ++i) ShowAndSend(text[i]);
}

// The cursor goes home as well: many terminals leave it where it was on a
// clear, and what follows would be drawn mid-screen.
void ClearScreen() { SendText("\x1B[0m\x1B[2J\x1B[H"); }
