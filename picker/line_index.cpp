// The line index of line_index.h.
#include "picker/line_index.h"

#include <algorithm>

#include "common/io_error.h"

void ClearLineIndex(LineIndex& index, uint64_t blockSize) {
  index.used = 0;
  index.blockSize = blockSize;
}

uint64_t NextBlockStart(const LineIndex& index) { return index.used * index.blockSize; }

void NoteLineStart(LineIndex& index, uint64_t offset, uint32_t line) {
  if (index.used == LineIndex::kMarks) {
    // Mark i of the doubled blocks is the first line at or after block 2i
    // of the old ones: the even marks stay.
    for (std::size_t i = 0; i < LineIndex::kMarks / 2; ++i) index.marks[i] = index.marks[2 * i];
    index.used = LineIndex::kMarks / 2;
    index.blockSize *= 2;
    // The line given came for old block 1024, which begins new block 512.
  }
  index.marks[index.used++] = {offset, line};
}

uint32_t CountLinesNoting(TextFile& file, LineIndex& index) {
  uint32_t count = 0;
  for (;;) {
    count += SkipLinesBefore(file, NextBlockStart(index), UINT32_MAX - count);
    if (PendingIoError != 0 || count == UINT32_MAX || AtEndOfFile(file)) return count;
    NoteLineStart(index, TextPosition(file), count);
  }
}

uint32_t SeekCloseTo(TextFile& file, const LineIndex& index, uint32_t line) {
  const LineMark* mark = MarkBefore(index, line);
  SeekText(file, mark == nullptr ? 0 : mark->offset);
  return mark == nullptr ? 0 : mark->line;
}

const LineMark* MarkBefore(const LineIndex& index, uint32_t line) {
  const LineMark* end = index.marks + index.used;
  const LineMark* after = std::upper_bound(
      index.marks, end, line, [](uint32_t wanted, const LineMark& m) { return wanted < m.line; });
  return after == index.marks ? nullptr : after - 1;
}
