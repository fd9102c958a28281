// The held console output of console_output.h.
#include "platform/posix/console_output.h"

#include <algorithm>
#include <cstring>

#include "platform/codec/cp437.h"

namespace platform {

// Gathers the bytes meant for standard output in one buffer and hands them to the wrapped files in
// larger writes. Write fills the buffer and Flush empties it through WriteHeld, which may turn
// CP437 into UTF-8, and WriteOut, which may wait for the screen or drop the output. An error met
// on the way waits in failure_ until a Write reports and clears it, while failed_ stays set.
IoResult HeldConsoleFiles::Read(FileHandle h, uint8_t* buffer, std::size_t size) {
  FlushIfConsole(h);
  return inner_.Read(h, buffer, size);
}

IoResult HeldConsoleFiles::Write(FileHandle h, const uint8_t* bytes, std::size_t size) {
  if (h != kStandardOutput) return inner_.Write(h, bytes, size);
  // With 4000 bytes held, a write of 5000 copies 96 and flushes, copies 4096 and flushes, then
  // holds the last 808.
  for (std::size_t taken = 0; taken < size && failure_ == 0;) {
    std::size_t n = std::min(size - taken, kConsoleBufferSize - count_);
    std::memcpy(held_ + count_, bytes + taken, n);
    count_ += n;
    taken += n;
    if (count_ == kConsoleBufferSize) Flush();
  }
  uint16_t code = failure_;
  failure_ = 0;
  return {code == 0 ? size : 0, code};
}

std::size_t HeldConsoleFiles::WriteRoom(FileHandle h) {
  if (h != kStandardOutput) return inner_.WriteRoom(h);
  return kConsoleBufferSize - count_;
}

uint16_t HeldConsoleFiles::Seek(FileHandle h, uint64_t position) {
  FlushIfConsole(h);
  return inner_.Seek(h, position);
}

SizeResult HeldConsoleFiles::Size(FileHandle h) {
  FlushIfConsole(h);
  return inner_.Size(h);
}

uint16_t HeldConsoleFiles::Truncate(FileHandle h, uint64_t length) {
  FlushIfConsole(h);
  return inner_.Truncate(h, length);
}

uint16_t HeldConsoleFiles::Close(FileHandle h) {
  FlushIfConsole(h);
  return inner_.Close(h);
}

uint16_t HeldConsoleFiles::Lock(FileHandle h) {
  FlushIfConsole(h);
  return inner_.Lock(h);
}

uint16_t HeldConsoleFiles::Unlock(FileHandle h) {
  FlushIfConsole(h);
  return inner_.Unlock(h);
}

uint16_t HeldConsoleFiles::Sync(FileHandle h) {
  FlushIfConsole(h);
  return inner_.Sync(h);
}

void HeldConsoleFiles::Flush() {
  if (count_ == 0 || flushing_) return;
  flushing_ = 1;
  IoResult r = WriteHeld();
  // Emptied after a failure too, so Write finds room again and the same bytes are not sent twice.
  count_ = 0;
  if (r.code != 0) failed_ = true;
  // An earlier failure that no Write has collected yet is kept over a later one.
  if (r.code != 0 && failure_ == 0) failure_ = r.code;
  flushing_ = 0;
}

IoResult HeldConsoleFiles::WriteOut(const uint8_t* bytes, std::size_t size) {
  // Dropped bytes count as written, so giving up the screen does not set failed_.
  if (givenUp_) return {size, 0};
  // Without both functions the bytes go out in one write, with no waiting.
  if (giveUp_.callerIsLive == nullptr || giveUp_.waitWritable == nullptr) {
    return inner_.Write(kStandardOutput, bytes, size);
  }
  for (std::size_t done = 0; done < size;) {
    // Asked for each chunk: a caller who hangs up meanwhile no longer needs
    // the screen given up.
    if (giveUp_.callerIsLive() && !giveUp_.waitWritable(kConsoleGiveUpMs)) {
      givenUp_ = true;
      return {size, 0};
    }
    const std::size_t n = std::min(size - done, kConsoleChunkSize);
    IoResult r = inner_.Write(kStandardOutput, bytes + done, n);
    if (r.code != 0) return r;
    done += n;
  }
  return {size, 0};
}

IoResult HeldConsoleFiles::WriteHeld() {
  if (!utf8_) return WriteOut(held_, count_);
  std::size_t size = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (held_[i] < 0x80) {
      shown_[size++] = held_[i];
    } else {
      // 0xDB becomes U+2588 in three bytes, so a full buffer of them fills shown_ exactly.
      size += EncodeUtf8(Cp437ToUnicode(held_[i]), shown_ + size);
    }
  }
  return WriteOut(shown_, size);
}

void HeldConsoleFiles::FlushIfConsole(FileHandle h) {
  if (h == kStandardOutput) Flush();
}

}  // namespace platform
