// The screen baseline, in plain POSIX calls as a C program would make them:
// the simplest program that does a door's work of showing a screen on both
// sides. Started as a board starts the door (`screen_copy 1 2 DIR/ DIR/`),
// it reads DIR/pelnix.ans, the fourth argument and the file's name with
// nothing between, 4 KiB at a time and writes each piece whole to the
// console (standard output) and then to the caller (descriptor 3), as a
// door that shows each byte to the sysop before the caller does. Then it
// waits for SIGTERM, as a door waits for its caller's first key. Its local
// terminal (standard input) is first set raw as the door sets its own, so
// the console's output is not processed for it alone.
#include <fcntl.h>
#include <termios.h>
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

// The door's raw mode: no echo, line editing, signals or output
// processing, eight data bits.
void SetRaw(int fd) {
  termios raw{};
  if (tcgetattr(fd, &raw) != 0) return;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  SetRaw(STDIN_FILENO);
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
