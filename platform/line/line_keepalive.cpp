// The keepalive of line_keepalive.h.
#include "platform/line/line_keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "platform/posix/error_line.h"

namespace platform {
namespace {

// A figure, the variable it comes from and the most the kernel takes for
// its option (seconds for the two times, probes for the count; the user
// timeout has no such limit, so a day in milliseconds bounds it).
struct Figure {
  const char* variable;
  int64_t most;
  int KeepaliveFigures::*field;
};

constexpr Figure kFigures[] = {
    {"PELNIX_KEEPALIVE_IDLE", 32767, &KeepaliveFigures::idleSeconds},
    {"PELNIX_KEEPALIVE_INTERVAL", 32767, &KeepaliveFigures::intervalSeconds},
    {"PELNIX_KEEPALIVE_COUNT", 127, &KeepaliveFigures::count},
    {"PELNIX_USER_TIMEOUT_MS", 86400000, &KeepaliveFigures::userTimeoutMs},
};

// The whole number from 1 to most that the text holds, or 0.
int64_t FigureIn(std::string_view text, int64_t most) {
  if (text.empty()) return 0;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > most) return 0;
  }
  return n;
}

int IntOption(int fd, int level, int name) {
  int value = 0;
  socklen_t length = sizeof value;
  getsockopt(fd, level, name, &value, &length);
  return value;
}

void SetInt(int fd, int level, int name, int value) {
  setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

KeepaliveFigures KeepaliveFiguresFrom(std::string_view (*value)(const char* name)) {
  KeepaliveFigures f;
  for (const Figure& figure : kFigures) {
    std::string_view text = value(figure.variable);
    if (text.empty()) continue;
    if (int64_t n = FigureIn(text, figure.most); n != 0) {
      f.*figure.field = static_cast<int>(n);
      continue;
    }
    // A figure the kernel would refuse would leave the socket with the
    // kernel's own (two hours of silence before the first probe).
    WriteErrorLine(std::string(figure.variable) + "=" + std::string(text) +
                   " is not a whole number from 1 to " + std::to_string(figure.most) +
                   "; keeping " + std::to_string(f.*figure.field));
  }
  return f;
}

SocketOptions ApplyKeepalive(int fd, const KeepaliveFigures& figures) {
  SocketOptions saved;
  int domain = IntOption(fd, SOL_SOCKET, SO_DOMAIN);
  if ((domain != AF_INET && domain != AF_INET6) ||
      IntOption(fd, SOL_SOCKET, SO_PROTOCOL) != IPPROTO_TCP) {
    return saved;
  }
  saved.tcp = true;
  saved.keepalive = IntOption(fd, SOL_SOCKET, SO_KEEPALIVE);
  saved.idle = IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
  saved.interval = IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL);
  saved.count = IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
  saved.userTimeout = static_cast<unsigned>(IntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT));
  SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, figures.idleSeconds);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, figures.intervalSeconds);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, figures.count);
  SetInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, figures.userTimeoutMs);
  SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  return saved;
}

void RestoreKeepalive(int fd, const SocketOptions& saved) {
  if (!saved.tcp) return;
  SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, saved.keepalive);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, saved.idle);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, saved.interval);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, saved.count);
  SetInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(saved.userTimeout));
}

}  // namespace platform
