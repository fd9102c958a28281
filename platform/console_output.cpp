// The held console output of console_output.h and the run's one instance,
// flushed by WaitForInput and by a restore hook on every way out.
#include "platform/console_output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/cp437.h"
#include "platform/error_line.h"
#include "platform/fossil_line.h"
#include "platform/local_charset.h"
#include "platform/restore_hooks.h"

namespace platform {

IoResult HeldConsoleFiles::Read(FileHandle h, uint8_t* buffer, std::size_t size) {
  FlushIfConsole(h);
  return inner_.Read(h, buffer, size);
}

IoResult HeldConsoleFiles::Write(FileHandle h, const uint8_t* bytes, std::size_t size) {
  if (h != kStandardOutput) return inner_.Write(h, bytes, size);
  for (std::size_t taken = 0; taken < size && failure_ == 0;) {
    std::size_t n = std::min(size - taken, kConsoleBufferSize - Count());
    std::memcpy(roomNext_, bytes + taken, n);
    roomNext_ += n;
    taken += n;
    if (Count() == kConsoleBufferSize) Flush();
  }
  uint16_t code = failure_;
  failure_ = 0;
  OpenRoom();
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
  if (Count() == 0 || flushing_) return;
  flushing_ = 1;
  IoResult r = WriteHeld();
  roomNext_ = held_;
  if (r.code != 0) failed_ = true;
  if (r.code != 0 && failure_ == 0) failure_ = r.code;
  OpenRoom();
  flushing_ = 0;
}

IoResult HeldConsoleFiles::WriteOut(const uint8_t* bytes, std::size_t size) {
  if (givenUp_) return {size, 0};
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
  if (!utf8_) return WriteOut(held_, Count());
  std::size_t size = 0;
  for (std::size_t i = 0; i < Count(); ++i) {
    if (held_[i] < 0x80) {
      shown_[size++] = held_[i];
    } else {
      size += EncodeUtf8(Cp437ToUnicode(held_[i]), shown_ + size);
    }
  }
  return WriteOut(shown_, size);
}

void HeldConsoleFiles::FlushIfConsole(FileHandle h) {
  if (h == kStandardOutput) Flush();
}

namespace {

// Static storage, so the end-of-run hook can reach it from a signal handler.
std::optional<HeldConsoleFiles> heldConsole;

// Waits for standard output to take bytes, without ever changing its mode:
// the board shares that descriptor. A poll that fails says nothing of the
// screen; the write that follows finds out.
bool StandardOutputWritable(int timeoutMs) {
  pollfd p = {kStandardOutput, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

constexpr char kGivenUpLine[] =
    "local screen: it took no output for 5 seconds while the caller was on the line; "
    "what the door showed from then on reached the caller only";

// The end of the run: what is held goes out, and a screen given up is told
// of on standard error, if that takes the line at once (it may be the same
// stopped pipe). Async-signal-safe.
void EndConsoleOutput() {
  FlushConsoleOutput();
  if (!heldConsole || !heldConsole->GivenUp()) return;
  pollfd p = {kStandardError, POLLOUT, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) WriteErrorLine(kGivenUpLine);
}

}  // namespace

void HoldConsoleOutput() {
  if (heldConsole) return;
  heldConsole.emplace(*ThePlatform().files);
  heldConsole->ShowCp437AsUtf8(LocalTerminalSpeaksUtf8(kStandardOutput));
  heldConsole->GiveUpWhen({FossilLineHasLiveCaller, StandardOutputWritable});
  ThePlatform().files = &*heldConsole;
  PutOutBeforeTheLine(PutConsoleOutputFirst);
  AddRestoreHook(EndConsoleOutput);
}

void FlushConsoleOutput() {
  if (heldConsole) heldConsole->Flush();
}

bool PutConsoleOutputFirst() {
  FlushConsoleOutput();
  return !heldConsole || !heldConsole->Failed();
}

}  // namespace platform
