// TCP keepalive on a socket line, so a caller whose network vanished (a
// cable pulled, a NAT that forgot the connection: no FIN, no RST) is seen
// as a hang-up within about two minutes instead of holding the node for
// ever. Keepalive probes an idle connection; TCP_USER_TIMEOUT ends one
// whose sent bytes stay unacknowledged, which keepalive never probes. A
// live caller never notices either. The figures come from the environment
// (PELNIX_KEEPALIVE_IDLE, PELNIX_KEEPALIVE_INTERVAL in seconds,
// PELNIX_KEEPALIVE_COUNT, PELNIX_USER_TIMEOUT_MS), and the board's own
// settings of these options on an inherited socket are put back at the end.
#pragma once

#include <string_view>

namespace platform {

struct KeepaliveFigures {
  int idleSeconds = 60;        // quiet time before the first probe
  int intervalSeconds = 10;    // between probes
  int count = 6;               // unanswered probes that end the connection
  int userTimeoutMs = 120000;  // sent bytes unacknowledged this long end it
};

// The figures, each from its variable when that holds a whole number the
// kernel takes for its option (1 to 32767 seconds for the two times, 1 to
// 127 probes, 1 to 86400000 ms), else the default above; a variable that is
// set but not taken says so in one line on standard error. `value` reads a
// variable, "" when unset.
KeepaliveFigures KeepaliveFiguresFrom(std::string_view (*value)(const char* name));

// A socket's options as the board left them.
struct SocketOptions {
  bool tcp = false;  // only TCP sockets have these options
  int keepalive = 0;
  int idle = 0;
  int interval = 0;
  int count = 0;
  unsigned userTimeout = 0;
};

// Saves the socket's options and sets the figures; nothing on a socket that
// is not TCP (a socketpair a board passes).
SocketOptions ApplyKeepalive(int fd, const KeepaliveFigures& figures);
// Puts the saved options back; async-signal-safe.
void RestoreKeepalive(int fd, const SocketOptions& saved);

}  // namespace platform
