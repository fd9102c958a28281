// The terminal keyboard of terminal_keyboard.h and the production one on
// standard input, whose raw mode is undone by a restore hook on every way out.
#include "platform/devices/terminal_keyboard.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix/local_charset.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/restore_hooks.h"

namespace platform {
namespace {

constexpr uint8_t kBreakKey = 3;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kBreakExitCode = 255;
// The extended pair 0, 0: a key the kit's table does not know.
constexpr uint8_t kExtendedLead = 0;
constexpr uint8_t kNoKeyScanCode = 0;
// How long a look that found the keyboard empty is trusted when no wait
// comes between: a caller's flood never waits, and a key typed locally
// meanwhile is still seen this soon.
constexpr uint64_t kEmptyLookTrustMs = 20;
// Reading the clock costs as much as the rest of a look: a trusted look asks
// it only once in so many, which in a flood is a few microseconds apart.
constexpr unsigned kTrustedLooksPerClockRead = 64;

TerminalKeyboard localKeyboard(kStandardInput, PosixClock());

void RestoreLocalKeyboard() { localKeyboard.RestoreMode(); }

}  // namespace

TerminalKeyboard& PosixKeyboard() { return localKeyboard; }

void StartLocalKeyboard() {
  if (!localKeyboard.StartRawMode()) return;
  localKeyboard.TakeUtf8(LocalTerminalSpeaksUtf8(kStandardInput));
  AddRestoreHook(RestoreLocalKeyboard);
  // A run that returns from main instead of ending through ProcessEnd still
  // leaves the terminal as it found it.
  std::atexit(RunRestoreHooks);
}

bool TerminalKeyboard::KeyWaiting() {
  // Behind the caller's Enter only a byte's value tells the Enter key's
  // partner from the next key, and reading it would take it from the board.
  if (callerTypesHere_ && enter_.AfterCr() && !HoldsKey() && CountedBytes() > 0) return true;
  if (!EmptyLookTrusted()) Fill(0);
  EndIfInputIsOver();
  if (HoldsKey()) return true;
  if (decoder_.EscapePending()) escapeReported_ = true;
  return escapeReported_;
}

uint8_t TerminalKeyboard::ReadKey() {
  for (;;) {
    if (noKeyScanHeld_) {
      noKeyScanHeld_ = false;
      return kNoKeyScanCode;
    }
    if (decoder_.HasKey()) {
      escapeReported_ = false;
      return decoder_.TakeKey();
    }
    if (escapeReported_ && !decoder_.Pending()) {
      escapeReported_ = false;
      noKeyScanHeld_ = true;
      return kExtendedLead;
    }
    EndIfInputIsOver();
    // With the input over and the run going on, no key can come: the wait
    // has no limit, and only a signal or the end of the run ends it.
    if (ended_) {
      poll(nullptr, 0, -1);
      continue;
    }
    Fill(PendingLimitMs(clock_.MonotonicMs()));
  }
}

bool TerminalKeyboard::StartRawMode() {
  if (raw_ || !isatty(fd_) || tcgetattr(fd_, &saved_) != 0) return false;
  termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
  eraseByte_ = saved_.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : saved_.c_cc[VERASE];
  raw_ = true;
  return true;
}

void TerminalKeyboard::RestoreMode() {
  if (!raw_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  raw_ = false;
}

int TerminalKeyboard::TypeAheadHandle() const {
  if (callerTypesHere_ || decoder_.Room() < KeyDecoder::kMaxKeysPerByte) return -1;
  return WaitHandle();
}

int TerminalKeyboard::PendingLimitMs(uint64_t nowMs) const {
  if (!decoder_.Pending()) return -1;
  uint64_t deadline = decoder_.DeadlineMs();
  if (deadline <= nowMs) return 0;
  uint64_t left = deadline - nowMs;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool TerminalKeyboard::EmptyLookTrusted() {
  if (!emptyLooked_) return false;
  if (++trustedLooks_ % kTrustedLooksPerClockRead != 0) return true;
  if (clock_.MonotonicMs() - emptyLookMs_ < kEmptyLookTrustMs) return true;
  emptyLooked_ = false;
  return false;
}

void TerminalKeyboard::Fill(int timeoutMs) {
  emptyLooked_ = false;
  if (ended_) return;
  // The caller typing here has its bytes counted once and read one at a time
  // without a poll for each.
  const bool counted = callerTypesHere_ && CountedBytes() > 0;
  pollfd p = {fd_, POLLIN, 0};
  int ready = counted ? 1 : poll(&p, 1, timeoutMs);
  uint64_t now = clock_.MonotonicMs();
  if (ready > 0 && (p.revents & POLLNVAL)) {
    EndOfInput();
    return;
  }
  if (ready == 0 && timeoutMs == 0 && !decoder_.Pending()) {
    emptyLooked_ = true;
    emptyLookMs_ = now;
    trustedLooks_ = 0;
  }
  if (ready > 0 && decoder_.Room() >= KeyDecoder::kMaxKeysPerByte) {
    uint8_t bytes[16];
    std::size_t fit = callerTypesHere_ ? 1 : decoder_.Room() / KeyDecoder::kMaxKeysPerByte;
    ssize_t n = read(fd_, bytes, fit < sizeof bytes ? fit : sizeof bytes);
    if (n > 0 && unread_ > 0) --unread_;
    if (n <= 0) unread_ = 0;
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      EndOfInput();
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      uint8_t b = bytes[i];
      if (b == kBreakKey) ThePlatform().end->End(kBreakExitCode);
      if (callerTypesHere_ && !enter_.Feed(b)) continue;
      if (eraseByte_ != 0 && b == eraseByte_) b = kBackspace;
      Decode(b, now);
    }
  }
  decoder_.Expire(now);
}

std::size_t TerminalKeyboard::CountedBytes() {
  int waiting = 0;
  if (unread_ == 0 && ioctl(fd_, FIONREAD, &waiting) == 0 && waiting > 0) {
    unread_ = static_cast<std::size_t>(waiting);
  }
  return unread_;
}

void TerminalKeyboard::Decode(uint8_t byte, uint64_t nowMs) {
  if (!utf8_ || (byte < 0x80 && utf8Decoder_.needed == 0)) {
    decoder_.Feed(byte, nowMs);
    return;
  }
  // A byte completes at most one character that is a key: a broken sequence
  // gives the replacement character, which CP437 lacks, before it.
  char32_t characters[2];
  const std::size_t count = DecodeUtf8(utf8Decoder_, byte, characters);
  for (std::size_t i = 0; i < count; ++i) {
    if (characters[i] < 0x80) {
      decoder_.Feed(static_cast<uint8_t>(characters[i]), nowMs);
    } else if (std::optional<uint8_t> cp437 = UnicodeToCp437(characters[i])) {
      decoder_.Feed(*cp437, nowMs);
    }
  }
}

void TerminalKeyboard::EndOfInput() {
  ended_ = true;
  decoder_.Finish();
}

void TerminalKeyboard::EndIfInputIsOver() {
  if (ended_ && endOfInputEndsRun_ && !HoldsKey()) ThePlatform().end->End(kBreakExitCode);
}

}  // namespace platform
