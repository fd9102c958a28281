// A file's line read as a number: blanks and tabs around it, what a line
// that is no number says on standard error, and the place a failed read is
// reported at: the caller's, not this helper's.
#include "common/number_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_error.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace {

class NumberLineTest : public records_test::FreshRecords, public ::testing::Test {
 protected:
  void OpenWith(const std::string& bytes) {
    fake.disk.Put("numbers.txt", bytes);
    NameTextFile(file, "numbers.txt");
    OpenForReading(file);
    ASSERT_EQ(PendingIoError, 0);
  }

  platform::FakePlatform fake;
  TextFile file;
};

// One file of many lines, read line by line: each gives its value, and
// each that is no number says so once, naming the file, the line and its
// text. The last two lines are missing.
TEST_F(NumberLineTest, EachLineGivesItsLowEightBitsOrZeroWithANote) {
  struct Case {
    const char* line;
    uint8_t value;
    const char* note;  // "" for none
  };
  const Case kCases[] = {
      {"10", 10, ""},
      {"300", 44, ""},
      {"-1", 255, ""},
      {"$1F", 31, ""},
      {" 7", 7, ""},
      {"40 ", 40, ""},
      {"\t40", 40, ""},
      {" \t12\t ", 12, ""},
      {"1 2", 0, "numbers.txt line 9 \"1 2\" is no number, 0 is used"},
      {"ten", 0, "numbers.txt line 10 \"ten\" is no number, 0 is used"},
      {"\x1b[2J", 0, "numbers.txt line 11 \"\\x1b[2J\" is no number, 0 is used"},
      {"", 0, "numbers.txt line 12 is empty, 0 is used"},
      {" \t ", 0, "numbers.txt line 13 is empty, 0 is used"},
  };
  std::string bytes;
  for (const Case& c : kCases) bytes += std::string(c.line) + "\r\n";
  OpenWith(bytes);
  unsigned lineNumber = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    fake.files.notes.clear();
    EXPECT_EQ(ReadNumberLine(file, ++lineNumber), c.value);
    EXPECT_EQ(fake.files.notes, std::vector<std::string>(*c.note ? 1 : 0, c.note));
  }
  for (unsigned missing : {14u, 15u}) {
    fake.files.notes.clear();
    EXPECT_EQ(ReadNumberLine(file, missing), 0);
    EXPECT_EQ(fake.files.notes,
              std::vector<std::string>{"numbers.txt line " + std::to_string(missing) +
                                       " is missing, 0 is used"});
  }
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(NumberLineTest, AFailedReadEndsTheRunAtTheCallersPlace) {
  OpenWith("10\r\n");
  fake.files.faults = {{platform::FileCall::kRead, "numbers.txt", 0, 162}};
  int line = 0;
  auto exitCode = platform::RunToEnd([&] {
    line = __LINE__ + 1;
    ReadNumberLine(file, 1);
  });
  EXPECT_EQ(exitCode, 162);
  EXPECT_EQ(fake.files.output,
            "Runtime error 162 at number_line_test.cpp:" + std::to_string(line) + "\r\n");
}

}  // namespace
