// The idle baseline: a process that waits for its caller as cheaply as a
// process can, blocked in poll without a timeout on the socket it was
// handed as descriptor 3, as the door is. It ends when the socket becomes
// readable or its peer closes.
#include <poll.h>

#include <cerrno>

int main() {
  pollfd caller = {3, POLLIN, 0};
  while (poll(&caller, 1, -1) < 0 && errno == EINTR) {
  }
  return 0;
}
