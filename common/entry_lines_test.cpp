// Tests of the line scanner: where each line, its text and its line end lie
// in a table of byte strings, and a randomised comparison with the text
// files' own ReadLine and AtEndOfFile over the in-memory disk, so that the
// scanner finds exactly the lines the picker counts and draws.
#include "common/entry_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace {

using std::string;

const uint8_t* Bytes(const string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Every line of the bytes, and where the scan stopped.
std::vector<EntryLine> Scan(const string& bytes, std::size_t& stop) {
  std::vector<EntryLine> lines;
  EntryLine line;
  stop = 0;
  while (NextEntryLine(Bytes(bytes), bytes.size(), stop, line)) {
    lines.push_back(line);
    stop = line.end;
  }
  return lines;
}

TEST(EntryLines, FindsEachLineItsTextAndItsLineEnd) {
  struct Case {
    const char* what;
    string bytes;
    std::vector<EntryLine> lines;  // start, textEnd, end
    std::size_t stop;
  };
  const Case kCases[] = {
      {"empty", "", {}, 0},
      {"CR LF lines", "ab\r\ncd\r\n", {{0, 2, 4}, {4, 6, 8}}, 8},
      {"no final line end", "ab\r\ncd", {{0, 2, 4}, {4, 6, 6}}, 6},
      {"lone CR ends a line", "a\rb\r\n", {{0, 1, 2}, {2, 3, 5}}, 5},
      {"lone LF is part of the line", "a\nb\r\n", {{0, 3, 5}}, 5},
      {"LF CR: the LF is text", "a\n\rb", {{0, 2, 3}, {3, 4, 4}}, 4},
      {"CR CR LF: an empty line", "a\r\r\n", {{0, 1, 2}, {2, 2, 4}}, 4},
      {"end marker after a line", "a\r\n\x1a tail\r\n", {{0, 1, 3}}, 3},
      {"end marker inside a line",
       "ab\x1a"
       "cd\r\n",
       {{0, 2, 2}},
       2},
      {"end marker first",
       "\x1a"
       "abc",
       {},
       0},
      {"CR right before the marker", "a\r\x1a\n", {{0, 1, 2}}, 2},
      {"300 characters are one line",
       string(300, 'x') + "\r\nz",
       {{0, 300, 302}, {302, 303, 303}},
       303},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::size_t stop = 0;
    std::vector<EntryLine> lines = Scan(c.bytes, stop);
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      EXPECT_EQ(lines[i].start, c.lines[i].start);
      EXPECT_EQ(lines[i].textEnd, c.lines[i].textEnd);
      EXPECT_EQ(lines[i].end, c.lines[i].end);
    }
    EXPECT_EQ(stop, c.stop);
  }
}

// Random files of the bytes that matter (CR, LF, 0x1A and text, with long
// runs of text past the 255 cut) read both ways: the same number of lines,
// each the same text once cut to 255, as AtEndOfFile and ReadLine give them.
TEST(EntryLines, FindsTheLinesReadLineReads) {
  platform::FakePlatform fake;
  static TextFile file;
  std::mt19937 random(20261223);
  const char kPieces[] = {'\r', '\n', '\x1a', 'a', 'b'};
  for (int round = 0; round < 2000; ++round) {
    string bytes;
    std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      if (random() % 30 == 0) {
        bytes.append(200 + random() % 120, static_cast<char>('c' + random() % 3));
      } else {
        char piece = kPieces[random() % sizeof kPieces];
        // Most files have their end marker late or not at all.
        if (piece == '\x1a' && random() % 4 != 0) piece = 'a';
        bytes += piece;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    records_test::FreshRecords fresh;
    fake.disk.Put("entries.dat", bytes);
    NameTextFile(file, "entries.dat");
    OpenForReading(file);
    std::vector<string> read;
    while (!AtEndOfFile(file)) read.emplace_back(ReadLine(file).View());
    ASSERT_EQ(PendingIoError, 0);
    CloseTextFile(file);

    std::size_t stop = 0;
    std::vector<EntryLine> lines = Scan(bytes, stop);
    ASSERT_EQ(lines.size(), read.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      string text = bytes.substr(lines[i].start, lines[i].textEnd - lines[i].start);
      ASSERT_EQ(text.substr(0, 255), read[i]) << "line " << i + 1;
    }
    ASSERT_TRUE(stop == bytes.size() || bytes[stop] == '\x1a');
  }
}

}  // namespace
