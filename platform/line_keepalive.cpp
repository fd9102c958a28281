// The keepalive of line_keepalive.h.
#include "platform/line_keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdint>

namespace platform {
namespace {

// Switches on TCP keepalive for a socket with figures read from named text values, and later puts
// the socket's earlier settings back. KeepaliveFiguresFrom builds the figures, ApplyKeepalive
// records the current options before it changes them, and RestoreKeepalive writes that record
// back, so it needs the result of the apply made on the same descriptor. ApplyKeepalive changes
// nothing on a socket that is not TCP over IPv4 or IPv6.
constexpr int64_t kMostFigure = 86400000;

int FigureOr(std::string_view text, int fallback) {
  // The limit has eight digits, so longer text is refused unread and the sum cannot overflow;
  // 86400001 passes here but fails the range test below.
  if (text.empty() || text.size() > 8) return fallback;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fallback;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kMostFigure ? static_cast<int>(n) : fallback;
}

int IntOption(int fd, int level, int name) {
  int value = 0;
  socklen_t length = sizeof value;
  // When the query fails, value stays 0, which ApplyKeepalive takes for a foreign domain and
  // leaves alone.
  getsockopt(fd, level, name, &value, &length);
  return value;
}

void SetInt(int fd, int level, int name, int value) {
  setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

KeepaliveFigures KeepaliveFiguresFrom(std::string_view (*value)(const char* name)) {
  KeepaliveFigures f;
  f.idleSeconds = FigureOr(value("PELNIX_KEEPALIVE_IDLE"), f.idleSeconds);
  f.intervalSeconds = FigureOr(value("PELNIX_KEEPALIVE_INTERVAL"), f.intervalSeconds);
  f.count = FigureOr(value("PELNIX_KEEPALIVE_COUNT"), f.count);
  f.userTimeoutMs = FigureOr(value("PELNIX_USER_TIMEOUT_MS"), f.userTimeoutMs);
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
  // These reads come before the first SetInt, or the record would hold the new figures.
  saved.keepalive = IntOption(fd, SOL_SOCKET, SO_KEEPALIVE);
  saved.idle = IntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE);
  saved.interval = IntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL);
  saved.count = IntOption(fd, IPPROTO_TCP, TCP_KEEPCNT);
  saved.userTimeout = static_cast<unsigned>(IntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT));
  SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, figures.idleSeconds);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, figures.intervalSeconds);
  SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, figures.count);
  SetInt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, figures.userTimeoutMs);
  // Switched on last, so probing starts with the figures just set.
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
