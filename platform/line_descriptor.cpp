// Reads, writes and the hang-up test shared by the descriptor-based lines.
// Sockets use MSG_DONTWAIT and MSG_NOSIGNAL, so an inherited socket keeps
// the flags the board gave it and a write to a closed peer never raises
// SIGPIPE; terminals are asked with poll before they are read.
#include "platform/line_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

// How long one wait for room on a busy line lasts before the carrier is
// looked at again, so a caller who hangs up never leaves the door stuck.
constexpr int kWriteWaitSliceMs = 1000;

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

void DescriptorLine::Attach(int fd, bool socket, bool owned) {
  fd_ = fd;
  socket_ = socket;
  owned_ = owned;
}

void DescriptorLine::Detach() {
  if (owned_ && fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool DescriptorLine::PeerClosed() const {
  pollfd p{fd_, static_cast<short>(socket_ ? POLLRDHUP : 0), 0};
  while (poll(&p, 1, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return (p.revents & (kGone | POLLRDHUP)) != 0;
}

LineRead DescriptorLine::ReadWaiting(uint8_t* buffer, std::size_t size) {
  for (;;) {
    ssize_t n;
    if (socket_) {
      n = recv(fd_, buffer, size, MSG_DONTWAIT);
    } else {
      pollfd p{fd_, POLLIN, 0};
      int ready = poll(&p, 1, 0);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return {0, true};
      if (ready == 0) return {};
      if (!(p.revents & POLLIN)) return {0, true};
      n = read(fd_, buffer, size);
    }
    if (n > 0) return {static_cast<std::size_t>(n), false};
    if (n == 0) return {0, true};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return {0, true};
  }
}

bool DescriptorLine::WriteAll(const uint8_t* bytes, std::size_t size, int maxWaitMs) {
  while (size > 0) {
    ssize_t n =
        socket_ ? send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT) : write(fd_, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // The line is busy: wait for room, in slices, while the caller is there.
    int waited = 0;
    for (;;) {
      int slice = maxWaitMs < 0 ? kWriteWaitSliceMs : maxWaitMs - waited;
      if (slice > kWriteWaitSliceMs) slice = kWriteWaitSliceMs;
      pollfd p{fd_, POLLOUT, 0};
      int ready = poll(&p, 1, slice);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (ready > 0) {
        if ((p.revents & kGone) && !(p.revents & POLLOUT)) return false;
        break;
      }
      waited += slice;
      if (maxWaitMs >= 0 && waited >= maxWaitMs) return false;
      if (!CarrierPresent()) return false;
    }
  }
  return true;
}

bool DescriptorOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

}  // namespace platform
