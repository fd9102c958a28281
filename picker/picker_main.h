// The picker's whole run: read the settings file, count the entries, draw one
// of them uniformly with the clock-seeded generator, write it behind its
// colour and cursor sequences into the display file, and report on the
// console what was chosen.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_text.h"
#include "common/text_file.h"
#include "picker/line_index.h"

struct PickerSettings {
  ShortText displayName;
  ShortText entriesName;
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t foreground = 0;
};

extern PickerSettings Settings;
extern TextFile SettingsFile;
extern TextFile EntriesText;  // the entries file, read as lines of text
extern LineIndex EntryIndex;  // where its lines begin, noted during the count
extern TextFile DisplayFile;
extern uint32_t EntryCount;   // lines of the entries file, up to 2^32 - 1
extern uint32_t ChosenIndex;  // 0-based position of the line written

// Reads PREFIX + "pelnix.set" into Settings; a file that cannot be opened
// ends the run with 0xFE " error with pelnix.set ", a failed read through
// CheckIo.
void ReadPickerSettings(const ShortText& prefix);
// A file that is to be written as a whole new one, and that leads to a file
// being read (its own name, in another case, through a link, a second name)
// would have that file replaced: the run stops with access denied before
// anything is written, `why` naming it on standard error. The standard
// streams and devices are left alone, as nothing is replaced there.
void RefuseReplacingRead(const TextFile& read, const TextFile& written, std::string_view why);

// Runs the picker from start to end and ends the run: exit code 0 after a
// complete run and after its two 0xFE messages, otherwise CheckIo's code.
[[noreturn]] void PickerMain();
