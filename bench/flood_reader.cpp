// The flood baseline: reads what the caller (descriptor 3) sends, 64 KiB
// at a time, blocked in read between, and answers each backspace with one
// byte back, so the benchmark sees where a flood ended. It ends when the
// caller hangs up.
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kCaller = 3;
constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

int main() {
  static char buffer[kChunk];
  for (;;) {
    ssize_t n = read(kCaller, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    if (std::memchr(buffer, '\b', static_cast<std::size_t>(n)) != nullptr &&
        write(kCaller, "\b", 1) < 0) {
      return 1;
    }
  }
}
