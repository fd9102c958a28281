// The caller's line and the output to both screens. Every driver request
// goes to the bound line with DoorState.ComPort; the kit keeps no buffer of
// its own, so a text goes out one send request per character, each right
// after the same character has reached the local screen. A run of a
// screen goes out whole to each side in turn, which the two sides cannot
// tell from that, since no buffer goes out inside it.
#include "doorkit/remote.h"

#include <algorithm>

#include "common/call_log.h"
#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "platform/seam/platform.h"

const ShortText kHangUpMessage = "\xFE BUMMER! User hanged up on ya \a";
const ShortText kCarrierLostMessage = "\xFE CARRIER LOST! \a";

namespace {

platform::Line& RemoteLine() { return *platform::ThePlatform().line; }

// One character to both sides: the local screen, then, unless a pending
// failure stops the run here first, the caller. No carrier test.
void ShowAndSend(uint8_t c) {
  WriteChar(Console(), c);
  CheckIo();
  if (!DoorState.LocalMode) SendRemoteChar(c);
}

}  // namespace

bool CarrierPresent() {
  constexpr uint16_t kCarrierDetect = 0x80;
  return (RemoteLine().Status(DoorState.ComPort) & kCarrierDetect) != 0;
}

void WatchCarrier() {
  // The status is asked for in a local call too: the port is open either way.
  if (CarrierPresent()) return;
  if (DoorState.LocalMode) return;
  EndOnCarrierLoss(kHangUpMessage);
}

void EndOnCarrierLoss(const ShortText& message) {
  NoteCallOutcome(CallOutcome::kHungUp);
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

void SendRemoteChar(uint8_t c) { RemoteLine().Send(DoorState.ComPort, c); }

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

std::size_t RunRoom() {
  std::size_t room = platform::TheFiles().WriteRoom(Console().handle);
  if (!DoorState.LocalMode) room = std::min(room, RemoteLine().TransmitRoom(DoorState.ComPort));
  return std::max<std::size_t>(room, 1);
}

void SendRun(const uint8_t* bytes, std::size_t count) {
  WatchCarrier();
  WriteBytes(Console(), bytes, count);
  CheckIo();
  if (!DoorState.LocalMode) RemoteLine().SendBytes(DoorState.ComPort, bytes, count);
}
