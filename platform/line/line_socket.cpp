// Sockets as the caller's line: an inherited descriptor (a socket the board
// accepted, or a terminal, handed on to line_serial.cpp) and a connection
// the door makes back to a board that waits for it. The carrier is present
// while the peer has not closed, and while what it sent before it closed
// waits unread. Every TCP line gets keepalive (line_keepalive.h) for the
// run. The door never shuts a socket down: the board takes its caller back
// after the door ends.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line/line_descriptor.h"
#include "platform/line/line_keepalive.h"
#include "platform/seam/platform.h"

namespace platform {
namespace {

// How long the door waits for a board that does not answer its connection.
constexpr int kConnectTimeoutMs = 10000;

class SocketLine final : public DescriptorLine {
 public:
  void Open(int fd, bool owned) {
    saved_ = ApplyKeepalive(fd, KeepaliveFiguresFrom(EnvironmentValue));
    Attach(fd, true, owned);
  }
  bool CarrierPresent() override { return LookedAtUntaken() || !PeerClosed() || InputWaiting(); }
  void Release() override {
    if (fd_ >= 0) RestoreKeepalive(fd_, saved_);
    Detach();
  }

 private:
  SocketOptions saved_;
};

SocketLine socketLine;

// Connects one resolved address, waiting at most kConnectTimeoutMs; the
// descriptor, or -1 with errno set.
int ConnectAddress(const addrinfo& a) {
  int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      int e = errno;
      close(fd);
      errno = e;
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int ready;
    while ((ready = poll(&p, 1, kConnectTimeoutMs)) < 0 && errno == EINTR) {
    }
    int error = ETIMEDOUT;
    socklen_t length = sizeof error;
    if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
      close(fd);
      errno = error;
      return -1;
    }
  }
  // Keys the caller types are echoed one by one: they must not wait for an
  // acknowledgement of the previous segment.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

LineBackend* OpenInheritedDescriptor(int fd, std::string& why) {
  struct stat s {};
  if (!DescriptorOpen(fd) || fstat(fd, &s) != 0) {
    why = "descriptor " + std::to_string(fd) + " is not open";
    return nullptr;
  }
  if (S_ISSOCK(s.st_mode)) {
    socketLine.Open(fd, false);
    return &socketLine;
  }
  if (isatty(fd)) return OpenInheritedTerminal(fd, why);
  why = "descriptor " + std::to_string(fd) + " is neither a socket nor a terminal";
  return nullptr;
}

LineBackend* ConnectTcp(const std::string& host, const std::string& tcpPort, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int status = getaddrinfo(host.c_str(), tcpPort.c_str(), &hints, &found);
  if (status != 0) {
    why = gai_strerror(status);
    return nullptr;
  }
  int fd = -1;
  int error = 0;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ConnectAddress(*a);
    if (fd < 0) error = errno;
  }
  freeaddrinfo(found);
  if (fd < 0) {
    why = std::strerror(error);
    return nullptr;
  }
  socketLine.Open(fd, true);
  return &socketLine;
}

}  // namespace platform
