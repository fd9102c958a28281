// The trial host's side of a relayed call, served from its poll loop: the
// caller's socket on one side, the door's on the other (the host's end of a
// socket pair, or the connection the door makes to a loopback port the host
// listens on for this call), and a CallerRelay between them. Everything is
// non-blocking; a side is read only while the queue towards the other is
// short, so a slow reader holds its writer back instead of filling memory.
//
// A caller who hangs up has its last keys passed on and the door's side
// closed, so the door sees its carrier drop. When the door ends, what it
// wrote is read to the end and its side closed; the pump is drained once the
// caller has that too (or has gone).
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "trialhost/caller_relay.h"

namespace trialhost {

// A listening socket on 127.0.0.1 and a port of the system's choosing, for
// one door to connect to; -1 with errno set when none can be made.
int LoopbackListener(uint16_t& port);

class RelayPump {
 public:
  // The caller's socket stays the host's; the pump only reads and writes it.
  RelayPump(int callerSocket, RelayMode mode) : caller_(callerSocket), relay_(mode) {}
  ~RelayPump();
  RelayPump(const RelayPump&) = delete;
  RelayPump& operator=(const RelayPump&) = delete;

  // The door's side, owned from now on: a connected socket, or a listener
  // whose first connection becomes the door's side.
  void SetDoorSide(int socket) { door_ = socket; }
  void AwaitDoorOn(int listener) { listener_ = listener; }

  // Appends the descriptors to poll, each with the events the pump waits for.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // Serves the entries of AddPollFds after poll(2) has filled their revents.
  void Serve(std::span<const pollfd> polled);
  // The door has ended: reads what it left, closes its side.
  void DoorEnded();
  // The door's side is closed and the caller has everything, or has gone.
  bool Drained() const;

 private:
  void ReadCaller();
  void ReadDoor();
  void FlushToDoor();
  void FlushToCaller();
  void Accept();
  void CloseDoorSide();

  int caller_;
  int door_ = -1;
  int listener_ = -1;
  bool doorDone_ = false;
  bool callerGone_ = false;
  CallerRelay relay_;
  std::string toDoor_;
  std::string toCaller_;
};

}  // namespace trialhost
