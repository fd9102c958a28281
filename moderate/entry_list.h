// The entries of an entries file's bytes, numbered from 1 in the order the
// picker counts them and with the numbers it announces when it draws one:
// entry n is lines[n - 1]. The entries stop at the end of the bytes or at
// the 0x1A that ends the file; what stands behind that byte is no entry.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "common/entry_lines.h"

struct EntryList {
  std::vector<EntryLine> lines;
  std::size_t stop = 0;  // the first byte behind the entries
};

EntryList ListEntries(std::string_view bytes);

// An entry's text as stored, whole: the picker shows only its first 255
// characters.
std::string_view EntryText(std::string_view bytes, const EntryLine& line);
