// The board's name in the door's farewell: the control file's optional fifth
// line, so every board sends its callers back to its own name.
#pragma once

#include "common/short_text.h"

// "ReTuRNiNG To " and the name: the line without its bytes below 32 and 127
// (a caller's terminal would act on them), cut to 60 bytes. A line that is
// empty, missing or holds nothing else gives the name the door always had.
ShortText ReturningText(const ShortText& boardLine);
