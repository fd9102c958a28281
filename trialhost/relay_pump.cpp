// The relay's non-blocking reads and writes; see relay_pump.h.
#include "trialhost/relay_pump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace trialhost {
namespace {

// Enough for a screen or two in flight; past it the side that writes waits.
constexpr std::size_t kQueueLimit = 64 * 1024;

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

enum class Read { kData, kNothing, kEnd };

// One non-blocking read of the socket into bytes.
Read ReadSome(int socket, uint8_t* bytes, std::size_t size, std::size_t& got) {
  const ssize_t n = recv(socket, bytes, size, MSG_DONTWAIT);
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return Read::kData;
  }
  return n < 0 && WouldBlock() ? Read::kNothing : Read::kEnd;
}

// Sends what the socket takes now; false when the socket has failed.
bool SendSome(int socket, std::string& queue) {
  while (!queue.empty()) {
    const ssize_t n = send(socket, queue.data(), queue.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) return WouldBlock();
    queue.erase(0, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int LoopbackListener(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

RelayPump::~RelayPump() { CloseDoorSide(); }

void RelayPump::AddPollFds(std::vector<pollfd>& fds) const {
  // A descriptor with nothing to wait for is left out: poll would still
  // report its hang-up, again and again, while the pump may not read it.
  auto add = [&fds](int fd, short events) {
    if (fd != -1 && events != 0) fds.push_back({fd, events, 0});
  };
  if (!callerGone_) {
    add(caller_, static_cast<short>((toDoor_.size() < kQueueLimit ? POLLIN : 0) |
                                    (toCaller_.empty() ? 0 : POLLOUT)));
  }
  add(listener_, POLLIN);
  add(door_, static_cast<short>((toCaller_.size() < kQueueLimit ? POLLIN : 0) |
                                (toDoor_.empty() ? 0 : POLLOUT)));
}

void RelayPump::Serve(std::span<const pollfd> polled) {
  for (const pollfd& p : polled) {
    if (p.revents == 0) continue;
    if (p.fd == listener_) {
      Accept();
    } else if (p.fd == door_) {
      if (p.revents & POLLOUT) FlushToDoor();
      if (door_ != -1 && (p.revents & ~POLLOUT)) ReadDoor();
    } else if (p.fd == caller_ && !callerGone_) {
      if (p.revents & POLLOUT) FlushToCaller();
      if (!callerGone_ && (p.revents & ~POLLOUT)) ReadCaller();
    }
  }
}

void RelayPump::Accept() {
  const int socket = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (socket < 0) return;  // gone before it was taken: the door will say so
  close(listener_);
  listener_ = -1;
  door_ = socket;
  FlushToDoor();  // what the caller typed while the door started
}

void RelayPump::ReadCaller() {
  uint8_t bytes[4096];
  std::size_t got = 0;
  switch (ReadSome(caller_, bytes, sizeof bytes, got)) {
    case Read::kNothing:
      return;
    case Read::kEnd:
      callerGone_ = true;
      toCaller_.clear();
      // The last keys, then the hang-up, as the door's own line would see them.
      if (door_ != -1) SendSome(door_, toDoor_);
      CloseDoorSide();
      return;
    case Read::kData:
      break;
  }
  if (doorDone_) return;  // nobody left to type to
  relay_.FromCaller(bytes, got, toDoor_, toCaller_);
  FlushToDoor();
  FlushToCaller();
}

void RelayPump::ReadDoor() {
  uint8_t bytes[4096];
  std::size_t got = 0;
  switch (ReadSome(door_, bytes, sizeof bytes, got)) {
    case Read::kNothing:
      return;
    case Read::kEnd:
      CloseDoorSide();
      return;
    case Read::kData:
      break;
  }
  relay_.FromDoor(bytes, got, toCaller_);
  FlushToCaller();
}

void RelayPump::FlushToDoor() {
  if (door_ != -1 && !SendSome(door_, toDoor_)) CloseDoorSide();
}

void RelayPump::FlushToCaller() {
  if (callerGone_ || SendSome(caller_, toCaller_)) return;
  callerGone_ = true;
  toCaller_.clear();
  CloseDoorSide();
}

void RelayPump::DoorEnded() {
  // The door's process is gone, so everything it wrote is waiting already.
  uint8_t bytes[4096];
  std::size_t got = 0;
  while (door_ != -1 && ReadSome(door_, bytes, sizeof bytes, got) == Read::kData) {
    relay_.FromDoor(bytes, got, toCaller_);
  }
  CloseDoorSide();
  FlushToCaller();
}

bool RelayPump::Drained() const { return doorDone_ && (callerGone_ || toCaller_.empty()); }

void RelayPump::CloseDoorSide() {
  if (door_ != -1) close(door_);
  if (listener_ != -1) close(listener_);
  door_ = listener_ = -1;
  doorDone_ = true;
  toDoor_.clear();
}

}  // namespace trialhost
