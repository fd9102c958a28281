// The part every descriptor-based line shares (serial devices, terminals and
// sockets): reads that never wait, writes that wait while the line is busy
// but give up when it hangs up, and the hang-up test of poll.
#pragma once

#include "platform/line_backend.h"

namespace platform {

class DescriptorLine : public LineBackend {
 public:
  LineRead ReadWaiting(uint8_t* buffer, std::size_t size) override;
  bool WriteAll(const uint8_t* bytes, std::size_t size, int maxWaitMs) override;
  int WaitHandle() const override { return fd_; }

 protected:
  ~DescriptorLine() = default;
  void Attach(int fd, bool socket, bool owned);
  // The other side closed (a socket's peer, a pseudo-terminal's master).
  bool PeerClosed() const;
  // Closes the descriptor if the door opened it; async-signal-safe.
  void Detach();

  int fd_ = -1;
  bool socket_ = false;
  bool owned_ = false;
};

// A descriptor that is open in this process.
bool DescriptorOpen(int fd);

}  // namespace platform
