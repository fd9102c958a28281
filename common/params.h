// The program's parameters: the command-line text split at every run of
// bytes of value 32 or less (blanks, tabs, control bytes), with no quoting.
#pragma once

#include <cstdint>

#include "common/short_text.h"

// Parameter i, counted from 1, or "" when there are fewer than i.
ShortText ParamText(uint16_t i);
uint16_t ParamCount();
