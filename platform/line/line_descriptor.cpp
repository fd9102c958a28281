// Looks, takes, writes and the hang-up test shared by the descriptor-based
// lines. Sockets use MSG_DONTWAIT and MSG_NOSIGNAL, so an inherited socket
// keeps the flags the board gave it and a write to a closed peer never
// raises SIGPIPE; a socket is looked at with MSG_PEEK, a window at a time,
// and what the kit took is received for good before every wait and at the end;
// terminals are asked how many bytes wait (FIONREAD), and those are read one
// at a time, so type-ahead behind Enter stays on the line for the board; only
// a terminal that counts none is asked with poll, which also tells a hang-up.
#include "platform/line/line_descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  taken_ = end_ = 0;
  held_ = false;
  unread_ = 0;
}

void DescriptorLine::Detach() {
  if (fd_ < 0) return;
  ReceiveTaken();
  if (owned_) close(fd_);
  fd_ = -1;
}

bool DescriptorLine::PeerClosed() const {
  pollfd p{fd_, static_cast<short>(socket_ ? POLLRDHUP : 0), 0};
  while (poll(&p, 1, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return (p.revents & (kGone | POLLRDHUP)) != 0;
}

LineLook DescriptorLine::Look() {
  if (socket_) {
    if (taken_ < end_) return LineLook::Of(window_[taken_]);
    return PeekSocket();
  }
  if (held_) return LineLook::Of(heldByte_);
  return ReadTerminalByte();
}

void DescriptorLine::Take() {
  if (socket_) {
    if (taken_ < end_) ++taken_;
  } else {
    held_ = false;
  }
}

void DescriptorLine::ReceiveTaken() {
  if (!socket_ || taken_ == 0 || fd_ < 0) return;
  // Marked first, so that a signal handler running this meanwhile takes
  // nothing off the socket twice.
  std::size_t count = taken_;
  taken_ = 0;
  uint8_t drop[kWindow];
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = recv(fd_, drop, count - got, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::memmove(window_, window_ + count, end_ - count);
  end_ -= count;
}

LineLook DescriptorLine::PeekSocket() {
  // Everything peeked was taken: hand it over, then look at what follows.
  ReceiveTaken();
  for (;;) {
    ssize_t n = recv(fd_, window_, kWindow, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return LineLook::Of(window_[0]);
    }
    if (n == 0) return LineLook::Gone();
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return LineLook::Gone();
  }
}

LineLook DescriptorLine::ReadTerminalByte() {
  // The count of waiting bytes is asked for once; the bytes it counted are
  // then read one at a time, each certain to be there, without a poll.
  if (unread_ == 0) unread_ = WaitingCount();
  if (unread_ == 0) return PollTerminal();
  for (;;) {
    ssize_t n = read(fd_, &heldByte_, 1);
    if (n > 0) {
      --unread_;
      held_ = true;
      return LineLook::Of(heldByte_);
    }
    unread_ = 0;
    if (n == 0) return LineLook::Gone();
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return LineLook::Gone();
  }
}

std::size_t DescriptorLine::WaitingCount() const {
  int count = 0;
  return ioctl(fd_, FIONREAD, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

LineLook DescriptorLine::PollTerminal() {
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return LineLook::Gone();
    if (ready == 0) return {};
    if (!(p.revents & POLLIN)) return LineLook::Gone();
    // Readable although nothing was counted: a byte that came meanwhile, or
    // a descriptor that cannot count (its read then says how it stands).
    unread_ = 1;
    return ReadTerminalByte();
  }
}

bool DescriptorLine::InputWaiting() {
  if (LookedAtUntaken() || unread_ > 0) return true;
  // The socket's count would include the bytes taken but not yet received.
  ReceiveTaken();
  return WaitingCount() > 0;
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
    // The line is busy: wait for room, in slices, while the caller is there,
    // and take what the watch has meanwhile.
    int waited = 0;
    for (;;) {
      int slice = maxWaitMs < 0 ? kWriteWaitSliceMs : maxWaitMs - waited;
      if (slice > kWriteWaitSliceMs) slice = kWriteWaitSliceMs;
      LineKeyboard* watch = busyWatch_;
      // poll passes over a negative descriptor.
      pollfd p[2] = {{fd_, POLLOUT, 0},
                     {watch != nullptr ? watch->TypeAheadHandle() : -1, POLLIN, 0}};
      int ready = poll(p, 2, slice);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return false;
      if (p[1].revents != 0) watch->TakeTypeAhead();
      if (p[0].revents != 0) {
        if ((p[0].revents & kGone) && !(p[0].revents & POLLOUT)) return false;
        break;
      }
      if (ready > 0) continue;
      waited += slice;
      if (maxWaitMs >= 0 && waited >= maxWaitMs) return false;
      if (!CarrierPresent()) return false;
    }
  }
  return true;
}

bool DescriptorOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

}  // namespace platform
