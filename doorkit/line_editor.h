// The line editor: one line of text typed into a field at a fixed place on
// both screens. Characters are added at the end only, Backspace (8, or the
// 127 of today's terminals) removes the last one, Enter or Escape ends the
// edit, and no other byte below 32 is taken as text, nor is any cursor,
// editing or function key.
#pragma once

#include <cstdint>

#include "common/ansi.h"
#include "common/short_text.h"

// Shows the initial text at the column and row in the colours, lets the user
// edit it and returns the text as it stands when Enter or Escape is pressed;
// DoorState.EditEndKey tells which (13 or 27). A text already longer than
// the maximum is kept whole; nothing is added until it is shorter. When no
// byte comes for DoorState.IdleLimitMs, or the caller's time is up at
// DoorState.TimeUpAtMs, the edit ends with the empty text and
// DoorState.EditEndedBy says which; the idle time counts from the first wait
// for a key and again from each key taken.
ShortText EditLine(const ShortText& initial, uint8_t column, uint8_t row, uint8_t maxLength,
                   ColorIndex foreground, ColorIndex background);
