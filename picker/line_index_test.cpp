// The line index: a full table keeps the first line of each doubled block,
// and random files read through the index (small blocks, so that the table
// fills and coarsens; reads of random sizes, so that line ends fall across
// pieces) give every line exactly as the plain reading from the start does.
#include "picker/line_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"
#include "testing/random_wall.h"

namespace {

using e2e::RandomWall;
using std::string;

TEST(LineIndex, AFullTableKeepsTheFirstLineOfEachDoubledBlock) {
  // Lines start every 7 bytes; blocks of 10 bytes fill the table many times.
  constexpr uint64_t kStep = 7;
  LineIndex index;
  ClearLineIndex(index, 10);
  for (uint64_t start = 0; start < 200000; start += kStep) {
    while (start >= NextBlockStart(index)) NoteLineStart(index, start, uint32_t(start / kStep));
  }
  EXPECT_GE(index.used, LineIndex::kMarks / 2);
  EXPECT_LE(index.used, LineIndex::kMarks);
  EXPECT_GT(index.blockSize, 10u);
  for (std::size_t i = 0; i < index.used; ++i) {
    SCOPED_TRACE(i);
    uint64_t blockStart = i * index.blockSize;
    uint64_t first = (blockStart + kStep - 1) / kStep * kStep;
    EXPECT_EQ(index.marks[i].offset, first);
    EXPECT_EQ(index.marks[i].line, first / kStep);
  }
  EXPECT_EQ(MarkBefore(index, 0)->offset, 0u);
  const LineMark* near = MarkBefore(index, 20000);
  ASSERT_NE(near, nullptr);
  EXPECT_LE(near->line, 20000u);
  std::size_t at = std::size_t(near - index.marks);
  ASSERT_LT(at + 1, index.used);
  EXPECT_GT(index.marks[at + 1].line, 20000u);
  ClearLineIndex(index);
  EXPECT_EQ(MarkBefore(index, 5), nullptr);
}

struct PlainReading {
  std::vector<string> lines;
  std::vector<uint64_t> starts;  // where each line starts
};

// Every line as AtEndOfFile and ReadLine give them from the first byte.
PlainReading ReadPlainly(TextFile& file) {
  PlainReading plain;
  OpenForReading(file);
  while (!AtEndOfFile(file)) {
    plain.starts.push_back(TextPosition(file));
    plain.lines.emplace_back(ReadLine(file).View());
  }
  return plain;
}

TEST(LineIndex, ReadingThroughTheIndexGivesTheLinesOfThePlainReading) {
  std::mt19937 random(20261223);
  platform::FakePlatform fake;
  for (int round = 0; round < 24; ++round) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 300000)(random);
    string bytes = RandomWall(random, size);
    // Every fifth wall has an end marker somewhere, with more behind it.
    if (round % 5 == 4) bytes.insert(random() % (bytes.size() + 1), 1, '\x1a');
    const uint64_t blockSize = std::vector<uint64_t>{16, 300, 4096, 65536}[round % 4];
    fake.disk.readLimit = round % 3 == 0 ? 0 : std::size_t(1 + random() % 70000);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(size) +
                 " bytes, blocks " + std::to_string(blockSize) + ", reads " +
                 std::to_string(fake.disk.readLimit));
    fake.disk.Put("wall.dat", bytes);
    records_test::FreshRecords fresh;
    TextFile file;
    NameTextFile(file, "wall.dat");
    const PlainReading plain = ReadPlainly(file);

    LineIndex index;
    ClearLineIndex(index, blockSize);
    OpenForReading(file);
    EXPECT_EQ(CountLinesNoting(file, index), plain.lines.size());
    for (std::size_t i = 0; i < index.used; ++i) {
      const LineMark& m = index.marks[i];
      ASSERT_LT(m.line, plain.starts.size());
      EXPECT_EQ(m.offset, plain.starts[m.line]) << "mark " << i;
      EXPECT_GE(m.offset, i * index.blockSize);
    }
    std::vector<uint32_t> wanted = {0, uint32_t(plain.lines.size()),
                                    uint32_t(plain.lines.size() / 2)};
    if (!plain.lines.empty()) wanted.push_back(uint32_t(plain.lines.size() - 1));
    for (int i = 0; i < 40 && !plain.lines.empty(); ++i)
      wanted.push_back(uint32_t(random() % plain.lines.size()));
    for (uint32_t line : wanted) {
      OpenForReading(file);
      uint32_t from = SeekCloseTo(file, index, line);
      ASSERT_LE(from, line);
      ASSERT_EQ(SkipLines(file, line - from), line - from);
      string expected = line < plain.lines.size() ? plain.lines[line] : "";
      EXPECT_EQ(ReadLine(file).View(), expected) << "line " << line;
    }
    EXPECT_EQ(PendingIoError, 0);
    CloseTextFile(file);
  }
}

}  // namespace
