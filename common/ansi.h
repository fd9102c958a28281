// The ANSI sequence builders: the select-graphic-rendition sequence for a PC
// foreground and background colour, the cursor-position sequence, and the
// decimal text of a whole number that both use. They only build texts.
#pragma once

#include <cstdint>

#include "common/short_text.h"

// A PC text colour: 0 to 7 the normal colours, 8 to 15 their bright forms.
using ColorIndex = uint8_t;

// The ANSI foreground colour number of each normal PC colour; a background
// number is the same entry plus 10.
inline constexpr uint8_t AnsiColorTable[8] = {30, 34, 32, 36, 31, 35, 33, 37};

// The decimal digits of the value, "-" in front of a negative one.
ShortText NumToText(int64_t value);

// ESC "[" attribute ";" foreground ";" background "m", with attribute 1 for
// the bright foregrounds 8 to 15 and 0 otherwise.
ShortText AnsiColor(ColorIndex foreground, ColorIndex background);

// ESC "[" row ";" column "H": the column comes first here, the row first in
// the sequence. Nothing is clamped.
ShortText AnsiGotoXY(uint8_t column, uint8_t row);
