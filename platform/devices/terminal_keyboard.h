// The local keyboard over a descriptor: standard input for the run, a
// pseudo-terminal or a pipe in tests. On a terminal it runs in raw mode (no
// echo, no line editing, no signals: Ctrl-C arrives as the byte 3), and the
// terminal's key sequences reach the kit as PC keys through KeyDecoder; the
// terminal's Backspace (its erase character) is the PC's 8.
//
// A lone ESC is a key waiting at once, although the decoder still holds it
// to see whether a sequence follows: the kit reads the rest of an ESC
// sequence from the caller's line, and keys typed there behind a local ESC
// must not overtake it. Reading it then waits out the hold. Should the ESC
// turn out to begin a sequence that is no key, the key read is the extended
// pair 0, 0, which stands for no key, so a key reported is always delivered.
//
// On a terminal that speaks UTF-8 (local_charset.h) a character typed there
// arrives as its one CP437 byte (é as 130, £ as 156, ░ as 176); a character
// CP437 lacks is ignored.
//
// The byte 3 is the break key: the run ends with exit code 255 at once. When
// the input ends (end of file, hang-up, an error) the keys already read are
// still delivered; then, if the end of input ends the run, it ends as the
// break key ends it, else no key ever waits again and the descriptor is no
// longer watched, so nothing spins on it.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>

#include "platform/codec/cp437.h"
#include "platform/codec/enter_key.h"
#include "platform/codec/key_decoder.h"
#include "platform/line/line_keyboard.h"
#include "platform/seam/platform.h"

namespace platform {

class TerminalKeyboard : public Keyboard, public LineKeyboard {
 public:
  // The clock times the hold of a lone ESC and the trust in an empty look.
  TerminalKeyboard(int fd, Clock& clock) : fd_(fd), clock_(clock) {}

  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  void SetEndOfInputEndsRun(bool ends) override { endOfInputEndsRun_ = ends; }
  // The caller of a `none` line types here (the board handed the caller
  // over on standard input): the caller's Enter rule (enter_key.h) applies,
  // and the input is read a byte at a time and, right behind Enter, not
  // at all until a key is read, so what the kit never took stays for the
  // board.
  void SetCallerTypesHere(bool caller) override {
    callerTypesHere_ = caller;
    enter_ = EnterKeyRule{};
  }

  // Puts a terminal in raw mode, saving its settings; false when the
  // descriptor is no terminal (nothing to do) or refuses.
  bool StartRawMode();
  // Puts the saved settings back; async-signal-safe, harmless when repeated.
  void RestoreMode();
  // Takes what is typed as UTF-8 from now on, or as CP437 bytes.
  void TakeUtf8(bool on) { utf8_ = on; }

  // The descriptor a wait should watch, -1 once the input has ended.
  int WaitHandle() const { return ended_ ? -1 : fd_; }
  // While the run is held up elsewhere (a caller's line that takes nothing):
  // the descriptor to watch for what is typed, -1 when it need not be
  // watched (the input has ended, the keys held fill the room, or the
  // caller types here, whose type-ahead is the board's); and the read of
  // what was typed, which holds the keys for the kit and ends the run on
  // the break key.
  int TypeAheadHandle() const override;
  void TakeTypeAhead() override { Fill(0); }
  // A wait for input is about to start: a look that found nothing typed is
  // no longer trusted, as the wait may end for a key.
  void NoteWait() { emptyLooked_ = false; }
  bool HoldsKey() const { return decoder_.HasKey() || noKeyScanHeld_; }
  // How long a wait may last before a pending Escape must be ended, or -1
  // when no sequence is pending.
  int PendingLimitMs(uint64_t nowMs) const;

 private:
  // Reads what the descriptor has, waiting at most timeoutMs (-1: no limit)
  // for it, and decodes it; ends the run on the break key.
  void Fill(int timeoutMs);
  void EndOfInput();
  // Hands a byte read to the decoder, through the UTF-8 one when utf8_.
  void Decode(uint8_t byte, uint64_t nowMs);
  // Ends the run when the input is over, no key is left and that ends it.
  void EndIfInputIsOver();
  // The last look found nothing typed, no wait came since and it is recent.
  bool EmptyLookTrusted();
  // The caller's bytes that wait, asked for (FIONREAD) only once the ones
  // counted before are read.
  std::size_t CountedBytes();

  int fd_;
  Clock& clock_;
  bool ended_ = false;
  // The last look found nothing typed, at emptyLookMs_; trustedLooks_ looks
  // have trusted it since.
  bool emptyLooked_ = false;
  uint64_t emptyLookMs_ = 0;
  unsigned trustedLooks_ = 0;
  // Bytes counted as waiting for the caller typing here and not read yet.
  std::size_t unread_ = 0;
  // KeyWaiting reported a lone ESC before any key had come of it.
  bool escapeReported_ = false;
  // The second byte of the no-key pair is still to be read.
  bool noKeyScanHeld_ = false;
  bool endOfInputEndsRun_ = false;
  bool callerTypesHere_ = false;
  EnterKeyRule enter_;
  uint8_t eraseByte_ = 0;
  termios saved_ = {};
  std::atomic<bool> raw_ = false;  // read by RestoreMode in a signal handler
  KeyDecoder decoder_;
  bool utf8_ = false;
  Utf8Decoder utf8Decoder_;
};

// The local keyboard of the run, on standard input.
TerminalKeyboard& PosixKeyboard();

// Puts that keyboard in raw mode for the run when it is a terminal (the
// door only: the picker never reads keys and may read its entries from
// standard input).
void StartLocalKeyboard();

}  // namespace platform
