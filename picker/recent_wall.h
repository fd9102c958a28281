// The picker's recent wall (picker --recent TEMPLATE OUTPUT [DIR/]): the
// newest entries of the wall named in DIR's pelnix.set, put into a copy of
// the template (template_field.h) that replaces OUTPUT as a whole, as the
// display file is replaced. An entry is shown without its control bytes
// (below 32, and 127), so that it cannot move the cursor or clear the
// screen it stands on; a field whose entry the wall does not have is empty,
// and padded to its width like any other.
#pragma once

#include <cstddef>

#include "common/short_text.h"
#include "common/text_file.h"

// The most entries a template can name.
constexpr std::size_t kRecentMost = 99;

extern TextFile TemplateFile;
extern TextFile RecentOutput;
extern ShortText RecentEntries[kRecentMost];  // newest first
extern std::size_t RecentCount;

// Runs the recent wall from start to end and ends the run: exit code 0
// after a complete run and after the picker's 0xFE messages, otherwise
// CheckIo's code. A template that is OUTPUT itself, or an entries file
// that is, stops the run with 5 before anything is written.
[[noreturn]] void RecentWallMain();
