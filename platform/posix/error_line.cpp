// WriteErrorLine of error_line.h, the line end it asks the terminal for, and
// the record of the last bytes written to the two output streams that it
// looks at.
#include "platform/posix/error_line.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/posix/output_order.h"

namespace platform {
namespace {

// The last byte written to standard output and to standard error (-1 before
// the first), and which of the two was written last.
volatile sig_atomic_t lastByte[3] = {-1, -1, -1};
volatile sig_atomic_t lastStream = kStandardError;

bool SameOpenFile(int a, int b) {
  struct stat x;
  struct stat y;
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool AtLineStart() {
  int stream = SameOpenFile(kStandardOutput, kStandardError) ? lastStream : kStandardError;
  return lastByte[stream] == -1 || lastByte[stream] == '\n';
}

iovec Part(std::string_view text) { return {const_cast<char*>(text.data()), text.size()}; }

// Writes every part, in as few writes as the stream takes them; the last
// byte written, or -1 when nothing was.
int WriteParts(iovec* parts, int count) {
  int last = -1;
  for (;;) {
    while (count > 0 && parts->iov_len == 0) ++parts, --count;
    if (count == 0) return last;
    ssize_t n = writev(kStandardError, parts, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return last;
    for (auto left = static_cast<std::size_t>(n); left > 0;) {
      if (parts->iov_len == 0) {
        ++parts, --count;
        continue;
      }
      const std::size_t taken = std::min(left, parts->iov_len);
      char* base = static_cast<char*>(parts->iov_base);
      last = static_cast<unsigned char>(base[taken - 1]);
      parts->iov_base = base + taken;
      parts->iov_len -= taken;
      left -= taken;
    }
  }
}

}  // namespace

void NoteStandardStreamOutput(FileHandle h, const uint8_t* bytes, std::size_t count) {
  if ((h != kStandardOutput && h != kStandardError) || count == 0) return;
  lastByte[h] = bytes[count - 1];
  lastStream = h;
}

std::string_view ErrorLineEnd(FileHandle h) {
  termios settings;
  if (tcgetattr(h, &settings) != 0) return "\n";
  const bool translates = (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
  return translates ? "\n" : "\r\n";
}

void WriteErrorLine(std::string_view text) {
  TheOutputOrder().FlushLocalScreen();
  const std::string_view end = ErrorLineEnd(kStandardError);
  const std::string_view name = ProgramName();
  iovec parts[] = {
      Part(AtLineStart() ? "" : end),
      Part(name),
      Part(name.empty() ? "" : ": "),
      Part(text),
      Part(end),
  };
  const int last = WriteParts(parts, sizeof parts / sizeof parts[0]);
  if (last != -1) {
    const auto byte = static_cast<uint8_t>(last);
    NoteStandardStreamOutput(kStandardError, &byte, 1);
  }
}

}  // namespace platform
