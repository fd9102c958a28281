// WriteErrorLine of error_line.h and the record of the last bytes written to
// the two output streams that it looks at.
#include "platform/error_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/console_output.h"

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

}  // namespace

void NoteStandardStreamOutput(FileHandle h, const uint8_t* bytes, std::size_t count) {
  if ((h != kStandardOutput && h != kStandardError) || count == 0) return;
  lastByte[h] = bytes[count - 1];
  lastStream = h;
}

void WriteErrorLine(std::string_view text) {
  FlushConsoleOutput();
  std::string line = AtLineStart() ? "" : "\r\n";
  line.append(text);
  line += "\r\n";
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = write(kStandardError, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  NoteStandardStreamOutput(kStandardError, reinterpret_cast<const uint8_t*>(line.data()), written);
}

}  // namespace platform
