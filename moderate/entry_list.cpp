// ListEntries and EntryText of entry_list.h, over the one line scanner.
#include "moderate/entry_list.h"

#include <cstdint>

EntryList ListEntries(std::string_view bytes) {
  EntryList list;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EntryLine line;
  while (NextEntryLine(data, bytes.size(), list.stop, line)) {
    list.lines.push_back(line);
    list.stop = line.end;
  }
  return list;
}

std::string_view EntryText(std::string_view bytes, const EntryLine& line) {
  return bytes.substr(line.start, line.textEnd - line.start);
}
