// The screen baseline, in plain POSIX calls as a C program would make them:
// the simplest program that does a door's work of showing a screen on both
// sides. Started as a board starts the door (`screen_copy 1 2 DIR/ DIR/`),
// it reads DIR/pelnix.ans, the fourth argument and the file's name with
// nothing between, 4 KiB at a time and writes each piece whole to the
// console (standard output) and then to the caller (descriptor 3), as a
// door that shows each byte to the sysop before the caller does. Then it
// waits for SIGTERM, as a door waits for its caller's first key.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr int kCaller = 3;
constexpr int kPiece = 4096;

// Writes all of the bytes, however many calls that takes.
bool WriteAll(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string path = std::string(argv[4]) + "pelnix.ans";
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return 1;
  char piece[kPiece];
  for (;;) {
    ssize_t n = read(file, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 1;
    if (n == 0) break;
    if (!WriteAll(STDOUT_FILENO, piece, n) || !WriteAll(kCaller, piece, n)) return 1;
  }
  close(file);
  for (;;) pause();
}
