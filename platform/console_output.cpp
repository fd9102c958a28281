// The held console output of console_output.h and the run's one instance,
// flushed by WaitForInput and by a restore hook on every way out.
#include "platform/console_output.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/cp437.h"
#include "platform/local_charset.h"
#include "platform/restore_hooks.h"

namespace platform {

IoResult HeldConsoleFiles::Read(FileHandle h, uint8_t* buffer, std::size_t size) {
  FlushIfConsole(h);
  return inner_.Read(h, buffer, size);
}

IoResult HeldConsoleFiles::Write(FileHandle h, const uint8_t* bytes, std::size_t size) {
  if (h != kStandardOutput) return inner_.Write(h, bytes, size);
  // The kit writes a screen one character a call: a byte that leaves room
  // behind it, with no failure to answer, is simply appended.
  if (size == 1 && failure_ == 0 && count_ + 1 < kConsoleBufferSize) {
    held_[count_++] = bytes[0];
    return {1, 0};
  }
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
  count_ = 0;
  if (r.code != 0 && failure_ == 0) failure_ = r.code;
  flushing_ = 0;
}

IoResult HeldConsoleFiles::WriteHeld() {
  if (!utf8_) return inner_.Write(kStandardOutput, held_, count_);
  std::size_t size = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (held_[i] < 0x80) {
      shown_[size++] = held_[i];
    } else {
      size += EncodeUtf8(Cp437ToUnicode(held_[i]), shown_ + size);
    }
  }
  return inner_.Write(kStandardOutput, shown_, size);
}

void HeldConsoleFiles::FlushIfConsole(FileHandle h) {
  if (h == kStandardOutput) Flush();
}

namespace {

// Static storage, so the end-of-run hook can reach it from a signal handler.
std::optional<HeldConsoleFiles> heldConsole;

}  // namespace

void HoldConsoleOutput() {
  if (heldConsole) return;
  heldConsole.emplace(*ThePlatform().files);
  heldConsole->ShowCp437AsUtf8(LocalTerminalSpeaksUtf8(kStandardOutput));
  ThePlatform().files = &*heldConsole;
  AddRestoreHook(FlushConsoleOutput);
}

void FlushConsoleOutput() {
  if (heldConsole) heldConsole->Flush();
}

}  // namespace platform
