// Where the lines of a text file lie in its bytes, by the rules ReadLine
// reads them with: a CR ends a line and an LF right behind it belongs to
// that line end, a lone LF is part of the line, and the first 0x1A ends the
// file (nothing behind it is a line). A line longer than 255 characters is
// still one line: ReadLine gives its first 255 and skips the rest. Tools
// that count, show or cut out whole lines of the entries file use this, so
// that their line numbers are the picker's.
#pragma once

#include <cstddef>
#include <cstdint>

struct EntryLine {
  std::size_t start = 0;    // the line's first byte
  std::size_t textEnd = 0;  // after its last character: a CR, a 0x1A or the end of the bytes
  std::size_t end = 0;      // after its line end (CR, or CR LF); textEnd when it has none
};

// The line that starts at `from`; false when no line starts there: the
// bytes have ended, or a 0x1A is next. Lines follow each other: the next
// one starts at the end of this one.
bool NextEntryLine(const uint8_t* bytes, std::size_t size, std::size_t from, EntryLine& line);
