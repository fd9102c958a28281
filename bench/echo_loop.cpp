// The echo baseline, in plain POSIX calls as a C program would make them:
// it waits without a timeout for a byte from the caller (descriptor 3) or
// the local keyboard (standard input), as the door waits for a key, and
// echoes each byte it reads, one at a time, to the console (standard
// output) and to the caller. It ends when the caller hangs up.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kCaller = 3;

}  // namespace

int main() {
  pollfd waits[2] = {{kCaller, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    for (pollfd& side : waits) {
      if (side.revents == 0) continue;
      unsigned char c;
      ssize_t n = read(side.fd, &c, 1);
      if (n <= 0 && side.fd == kCaller) return 0;
      // A keyboard that went away is no longer waited for.
      if (n <= 0) {
        side.fd = -1;
        continue;
      }
      if (write(STDOUT_FILENO, &c, 1) < 0 || write(kCaller, &c, 1) < 0) return 1;
    }
  }
}
