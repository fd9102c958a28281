// FindNewestLines of newest_lines.h: the file is read backwards in blocks
// of a fixed size, and every CR met is a line end whose next line starts
// behind it (behind its LF where one follows).
#include "common/newest_lines.h"

#include <algorithm>

#include "common/io_error.h"
#include "platform/seam/platform.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr std::size_t kBlockSize = 8192;

uint8_t Block[kBlockSize];

}  // namespace

std::size_t FindNewestLines(TextFile& file, uint64_t* starts, std::size_t most) {
  if (PendingIoError != 0 || most == 0) return 0;
  platform::Files& files = platform::TheFiles();
  platform::SizeResult size = files.Size(file.handle);
  if (size.code != 0) {
    SetIoError(size.code);
    return 0;
  }
  uint64_t end = size.size;  // where the text ends: the file's end or a 0x1A
  std::size_t found = 0;
  int after = -1;  // the byte behind the one looked at, -1 at the file's end
  for (uint64_t blockEnd = size.size; blockEnd > 0 && found < most;) {
    const uint64_t blockStart = blockEnd > kBlockSize ? blockEnd - kBlockSize : 0;
    auto length = static_cast<std::size_t>(blockEnd - blockStart);
    if (uint16_t code = files.Seek(file.handle, blockStart); code != 0) {
      SetIoError(code);
      return 0;
    }
    for (std::size_t got = 0; got < length;) {
      platform::IoResult r = files.Read(file.handle, Block + got, length - got);
      if (r.code != 0) {
        SetIoError(r.code);
        return 0;
      }
      if (r.count == 0) {
        // The file was cut meanwhile (the door cuts an end marker off): it
        // ends where the bytes end now.
        length = got;
        end = std::min(end, blockStart + got);
        after = -1;
        break;
      }
      got += r.count;
    }
    for (std::size_t i = length; i-- > 0 && found < most;) {
      const uint8_t c = Block[i];
      if (c == TextFile::kEndMarker) {
        end = blockStart + i;
        found = 0;
      } else if (c == kCr) {
        const uint64_t start = blockStart + i + (after == kLf ? 2 : 1);
        if (start < end) starts[found++] = start;
      }
      after = c;
    }
    blockEnd = blockStart;
  }
  // The file's first line starts at its first byte; it was reached when
  // fewer lines than wanted were found.
  if (found < most && end > 0) starts[found++] = 0;
  return found;
}
