// The line editor. It draws only the initial text, each character typed and
// the blank that erases a character, and relies on the terminal moving the
// cursor one column for each character it echoes. Control bytes are never
// text: stored, a caller's terminal control would act on every later screen
// that shows the entry.
#include "doorkit/line_editor.h"

#include "doorkit/door_state.h"
#include "doorkit/key_input.h"
#include "doorkit/remote.h"
#include "platform/seam/platform.h"

namespace {

// The byte that most of today's terminals send for the Backspace key.
constexpr KeyCode kDeleteByte = 127;

// Below this every byte is a control byte; the editing keys among them
// (8, 13, 27) are handled before the test.
constexpr KeyCode kFirstTextByte = 32;

// The nearer of the field's two limits and what reaching it means; the
// caller's time wins a tie.
struct FieldDeadline {
  uint64_t atMs = kNoDeadline;
  EditEndCause cause = EditEndCause::kKey;
};

FieldDeadline NextDeadline(uint64_t lastByteMs) {
  FieldDeadline next;
  if (DoorState.TimeUpAtMs != 0) next = {DoorState.TimeUpAtMs, EditEndCause::kTimeUp};
  if (DoorState.IdleLimitMs != 0 && lastByteMs + DoorState.IdleLimitMs < next.atMs) {
    next = {lastByteMs + DoorState.IdleLimitMs, EditEndCause::kIdle};
  }
  return next;
}

ShortText OneChar(uint8_t c) {
  ShortText text;
  text.Append(c);
  return text;
}

}  // namespace

ShortText EditLine(const ShortText& initial, uint8_t column, uint8_t row, uint8_t maxLength,
                   ColorIndex foreground, ColorIndex background) {
  ShortText text = initial;
  uint8_t count = text.length;
  bool finished = false;
  DoorState.EditEndKey = 0;
  DoorState.EditEndedBy = EditEndCause::kKey;

  SendText(AnsiGotoXY(column, row));
  SendText(AnsiColor(foreground, background));
  SendText(text);

  platform::Clock& clock = *platform::ThePlatform().clock;
  uint64_t lastByteMs = clock.MonotonicMs();
  while (!finished) {
    const FieldDeadline deadline = NextDeadline(lastByteMs);
    if (!AwaitKey(deadline.atMs)) {
      // Nobody is there to finish the line: nothing typed is kept.
      DoorState.EditEndedBy = deadline.cause;
      return ShortText();
    }
    const KeyCode key = ReadKeyCode();
    lastByteMs = clock.MonotonicMs();
    // Cursor, editing and function keys have no place in a line that grows
    // at its end only; stored, Left would be the character 206. Escape ends
    // the edit whichever way it came.
    if (DoorState.KeyTranslated && key != KeyEscape) continue;
    switch (key) {
      case KeyBackspace:
      case kDeleteByte:
        if (count > 0) {
          --count;
          // The column of the removed character, in 8-bit arithmetic.
          const uint8_t at = static_cast<uint8_t>(column + count);
          SendText(AnsiGotoXY(at, row));
          SendText(" ");
          SendText(AnsiGotoXY(at, row));
          text.DropLast();
        }
        break;
      case KeyEnter:
      case KeyEscape:
        DoorState.EditEndKey = key;
        finished = true;
        break;
      case KeyUp:
      case KeyDown:
      case KeyUnmapped:
        break;
      default:
        // A control byte (0x1A among them, which would end every text file
        // at it) is refused like a key without meaning, so the line shown is
        // the line stored.
        if (key >= kFirstTextByte && text.Length() < maxLength) {
          text.Append(key);
          ++count;
          SendText(OneChar(key));
        }
        break;
    }
  }
  return text;
}
