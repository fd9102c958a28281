// The newest lines found from the file's end: the lines ReadLine reads
// from the starts found must be the last lines that reading the file from
// its start gives, across the blocks the file is read back in.
#include "common/newest_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_error.h"
#include "testing/fake_platform.h"

namespace {

using std::string;

class NewestLinesTest : public ::testing::Test {
 protected:
  NewestLinesTest() {
    PendingIoError = 0;
    fake.disk.MakeDirectory("/w/");
    fake.disk.workingDirectory = "/w/";
  }
  ~NewestLinesTest() override { PendingIoError = 0; }

  // The newest lines as the starts found give them, newest first.
  std::vector<string> Newest(const string& bytes, std::size_t most) {
    fake.disk.Put("wall.dat", bytes);
    TextFile file;
    NameTextFile(file, "wall.dat");
    OpenForReading(file);
    uint64_t starts[100];
    std::size_t found = FindNewestLines(file, starts, most);
    std::vector<string> lines;
    for (std::size_t i = 0; i < found; ++i) {
      SeekText(file, starts[i]);
      lines.emplace_back(ReadLine(file).View());
    }
    CloseTextFile(file);
    return lines;
  }

  // The last `most` lines of reading from the start, newest first.
  std::vector<string> ReadForward(const string& bytes, std::size_t most) {
    fake.disk.Put("wall.dat", bytes);
    TextFile file;
    NameTextFile(file, "wall.dat");
    OpenForReading(file);
    std::vector<string> all;
    while (!AtEndOfFile(file)) all.emplace_back(ReadLine(file).View());
    CloseTextFile(file);
    std::vector<string> newest(all.rbegin(), all.rbegin() + std::min(most, all.size()));
    return newest;
  }

  platform::FakePlatform fake;
};

TEST_F(NewestLinesTest, GivesTheLinesReadingFromTheStartEndsWith) {
  const string longLine(300, 'L');
  const string block(8192, 'b');
  struct Case {
    const char* what;
    string bytes;
    std::size_t most;
  } const kCases[] = {
      {"empty file", "", 5},
      {"fewer than wanted", "one\r\ntwo\r\n", 5},
      {"more than wanted", "1\r\n2\r\n3\r\n4\r\n", 2},
      {"no final line end", "one\r\ntwo", 5},
      {"lone CR and empty lines", "a\rb\r\r\nc\r\n\r\n", 9},
      {"a lone LF is part of the line", "a\nb\r\nc\nd\n", 5},
      {"a CR LF is one line end", "a\r\n\r\nb", 5},
      {"end marker at the end", "one\r\ntwo\r\n\x1a", 5},
      {"end marker with bytes behind it", "one\r\ntwo\r\n\x1aold\r\nlines\r\n", 5},
      {"end marker in the middle of a line", "one\r\ntw\x1ao\r\n", 5},
      {"end marker first",
       "\x1a"
       "a\r\n",
       5},
      {"a line of more than 255", "x\r\n" + longLine + "\r\ny\r\n", 5},
      {"a CR LF split by the blocks", "a\r\n" + block.substr(4) + "\r\nz\r\n", 5},
      {"the LF is the last block's first byte", block.substr(3) + "q\r\nend", 5},
      {"lines over several blocks", block + "\r\n" + block + "\r\n" + block + "\r\nnew\r\n", 3},
      {"wanted 1 of a file with one line", "only", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Newest(c.bytes, c.most), ReadForward(c.bytes, c.most));
    EXPECT_EQ(PendingIoError, 0);
  }
}

TEST_F(NewestLinesTest, AReadFailureIsLeftPending) {
  fake.files.faults = {{platform::FileCall::kRead, "wall.dat", 0, 162}};
  EXPECT_EQ(Newest("one\r\ntwo\r\n", 5), std::vector<string>{});
  EXPECT_EQ(PendingIoError, 162);
}

}  // namespace
