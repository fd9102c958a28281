// The part every descriptor-based line shares (serial devices, terminals and
// sockets): looks that never wait and take nothing from a socket (a peek)
// and at most one byte from a terminal, writes that wait while the line is
// busy but give up when it hangs up, and the hang-up test of poll.
#pragma once

#include "platform/line/line_backend.h"

namespace platform {

class DescriptorLine : public LineBackend {
 public:
  LineLook Look() override;
  void Take() override;
  void ReceiveTaken() override;
  bool LooksWithoutTaking() const override { return socket_; }
  bool InputWaiting() override;
  bool HoldsLookedByte() const override { return held_; }
  bool WriteAll(const uint8_t* bytes, std::size_t size, int maxWaitMs) override;
  void WatchWhileBusy(LineKeyboard* keyboard) override { busyWatch_ = keyboard; }
  int WaitHandle() const override { return fd_; }

 protected:
  ~DescriptorLine() = default;
  void Attach(int fd, bool socket, bool owned);
  // The other side closed (a socket's peer, a pseudo-terminal's master).
  bool PeerClosed() const;
  // A byte looked at waits untaken, or a terminal's counted bytes wait
  // unread, which keeps the carrier present (CarrierPresent) without a
  // question to the kernel: the kit asks for the status several times
  // between seeing a key and taking it, and again before the next.
  bool LookedAtUntaken() const { return taken_ < end_ || held_ || unread_ > 0; }
  // Receives what was taken and closes the descriptor if the door opened it;
  // async-signal-safe.
  void Detach();

  int fd_ = -1;
  bool socket_ = false;
  bool owned_ = false;

 private:
  // Bytes one peek looks at. A socket's bytes stay on it until ReceiveTaken, so
  // what the kit did not take is still there for the board.
  static constexpr std::size_t kWindow = 512;

  LineLook PeekSocket();
  LineLook ReadTerminalByte();
  // The bytes the descriptor says wait (FIONREAD); 0 also when it cannot say.
  std::size_t WaitingCount() const;
  // A terminal that counted none: poll tells whether a byte came after all,
  // the line hung up, or nothing waits.
  LineLook PollTerminal();

  // A socket's peeked bytes: [taken_, end_) are not taken yet; [0, taken_)
  // are taken but still on the socket until ReceiveTaken.
  uint8_t window_[kWindow] = {};
  std::size_t taken_ = 0;
  std::size_t end_ = 0;
  // A terminal's byte of look-ahead.
  bool held_ = false;
  uint8_t heldByte_ = 0;
  // A terminal's bytes counted as waiting and not read yet.
  std::size_t unread_ = 0;
  LineKeyboard* busyWatch_ = nullptr;
};

// A descriptor that is open in this process.
bool DescriptorOpen(int fd);

}  // namespace platform
