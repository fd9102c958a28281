// The door's local screen output held in a buffer, as the FOSSIL stand-in
// holds the caller's: the kit still hands each character to standard output
// on its own, but a terminal takes one byte a call at a few microseconds
// each, so a screen file shown byte by byte would crawl. The held bytes go
// out, in order, when the buffer is full, before every wait for input
// (WaitForInput), when standard output is synced or closed, and at the end
// of the run, so the screen shows everything before the door waits,
// pauses or ends. A failure found when held bytes go out is the answer of
// the next write to standard output.
//
// On a sysop's terminal that speaks UTF-8 (local_charset.h), the bytes
// 128-255 go out as the UTF-8 of the CP437 characters they stand for, so
// the screen shows the door's box drawing and its 0xFE as they are meant.
//
// The local screen's bytes go out before the caller's (output_order.h): once the local screen has
// failed, the caller gets nothing more, and the failure ends the run at the next write. While a
// caller is live, a local screen that takes no output for
// kConsoleGiveUpMs (a pipe whose reader stopped) is given up rather than
// left to hold the caller: its output is dropped from then on, and one line
// on standard error says so at the end. In a local call, and on a `none`
// line, where the console is the caller, it is never given up.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

#include "platform/seam/forwarding_files.h"
#include "platform/seam/platform.h"

namespace platform {

// Bytes held before they go out by themselves.
constexpr std::size_t kConsoleBufferSize = 4096;
// How long a local screen may take no output before it is given up.
constexpr int kConsoleGiveUpMs = 5000;
// The most written at once where the screen may be given up: a pipe with
// room for this many bytes takes them without blocking.
constexpr std::size_t kConsoleChunkSize = 4096;

// When the local screen may be given up: whether a caller is live now, and
// a wait for the screen to take output (false when the time ran out).
struct ConsoleGiveUp {
  bool (*callerIsLive)() = nullptr;
  bool (*waitWritable)(int timeoutMs) = nullptr;
};

// Forwards every call to the files it wraps, but holds what is written to
// standard output; every other call on standard output first writes out
// what is held. The write that fills the buffer flushes it, and a failure
// met when held bytes are written is the answer of that write, or else of the
// next one.
class HeldConsoleFiles final : public ForwardingFiles {
 public:
  explicit HeldConsoleFiles(Files& inner) : ForwardingFiles(inner) {}
  HeldConsoleFiles(const HeldConsoleFiles&) = delete;
  HeldConsoleFiles& operator=(const HeldConsoleFiles&) = delete;

  // From now on the held bytes go out as CP437 shown in UTF-8, or as they are.
  void ShowCp437AsUtf8(bool on) { utf8_ = on; }
  // From now on the screen may be given up as that says.
  void GiveUpWhen(ConsoleGiveUp giveUp) { giveUp_ = giveUp; }
  // A write of held bytes failed: nothing more goes to the caller.
  bool Failed() const { return failed_; }
  // The screen was given up; its output is dropped.
  bool GivenUp() const { return givenUp_; }

  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override;
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override;
  uint16_t Seek(FileHandle h, uint64_t position) override;
  SizeResult Size(FileHandle h) override;
  uint16_t Truncate(FileHandle h, uint64_t length) override;
  uint16_t Close(FileHandle h) override;
  uint16_t Lock(FileHandle h) override;
  uint16_t Unlock(FileHandle h) override;
  uint16_t Sync(FileHandle h) override;
  // For standard output, the buffer's room.
  std::size_t WriteRoom(FileHandle h) override;

  // Writes the held bytes out; does nothing when it interrupted itself (a
  // signal's end-of-run flush during a flush).
  void Flush();

 private:
  void FlushIfConsole(FileHandle h);

  // The held bytes, in UTF-8 when utf8_, written out at once.
  IoResult WriteHeld();
  // Writes the bytes out, in chunks that each wait for the screen to take
  // them while the screen may be given up.
  IoResult WriteOut(const uint8_t* bytes, std::size_t size);

  uint8_t held_[kConsoleBufferSize] = {};
  std::size_t count_ = 0;  // bytes held
  bool utf8_ = false;
  // Every CP437 character lies in the first 64K code points, which UTF-8
  // writes in at most three bytes.
  uint8_t shown_[kConsoleBufferSize * 3] = {};
  uint16_t failure_ = 0;  // from a flush, for the next write
  bool failed_ = false;
  bool givenUp_ = false;
  ConsoleGiveUp giveUp_;
  volatile sig_atomic_t flushing_ = 0;
};

}  // namespace platform
