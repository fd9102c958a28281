// Where the lines of the entries file begin, noted during the count so that
// the reading of the chosen line seeks close to it instead of reading the
// file again from its start. The file is taken in blocks of equal size; for
// each block the index holds the first line that starts in it or after it:
// that line's offset and its number. The table has a fixed size: when a
// large file fills it, every second mark is dropped and the blocks are
// twice as large, so a mark stands for a block of at most 1/512 of the file
// and the memory stays the same whatever the file's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/text_file.h"

struct LineMark {
  uint64_t offset = 0;  // where the line starts in the file
  uint32_t line = 0;    // its number, from 0
};

struct LineIndex {
  static constexpr std::size_t kMarks = 1024;
  static constexpr uint64_t kFirstBlockSize = 65536;

  LineMark marks[kMarks];
  std::size_t used = 0;
  uint64_t blockSize = kFirstBlockSize;
};

// Empties the index, with blocks of `blockSize` bytes to begin with.
void ClearLineIndex(LineIndex& index, uint64_t blockSize = LineIndex::kFirstBlockSize);
// The offset of the block whose first line is to be noted next.
uint64_t NextBlockStart(const LineIndex& index);
// Notes the first line at or after NextBlockStart: it starts at `offset`
// and is line number `line`.
void NoteLineStart(LineIndex& index, uint64_t offset, uint32_t line);
// The mark of the last noted line at or before line number `line`, or
// nullptr when none was noted.
const LineMark* MarkBefore(const LineIndex& index, uint32_t line);

// Counts the lines of a disk file open for reading as SkipLines does (at
// most 2^32 - 1), noting the first line of each block in the emptied index,
// and gives how many; it stops at a failure, which is left pending.
uint32_t CountLinesNoting(TextFile& file, LineIndex& index);
// Moves the file, open for reading, to the noted start of the line closest
// before line number `line` (or at it), and gives that line's number; to
// its start, and 0, where nothing was noted.
uint32_t SeekCloseTo(TextFile& file, const LineIndex& index, uint32_t line);
