// A file's line read as a number, and the place a failed read is reported
// at: the caller's, not this helper's.
#include "common/number_line.h"

#include <gtest/gtest.h>

#include <string>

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

TEST_F(NumberLineTest, EachLineGivesItsLowEightBitsOrZero) {
  OpenWith("10\r\n300\r\n-1\r\n$1F\r\nten\r\n 7\r\n\r\n");
  const uint8_t kExpected[] = {10, 44, 255, 31, 0, 7, 0, 0};
  for (uint8_t expected : kExpected) {
    SCOPED_TRACE(static_cast<int>(expected));
    EXPECT_EQ(ReadNumberLine(file), expected);
  }
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(NumberLineTest, AFailedReadEndsTheRunAtTheCallersPlace) {
  OpenWith("10\r\n");
  fake.files.faults = {{platform::FileCall::kRead, "numbers.txt", 0, 162}};
  int line = 0;
  auto exitCode = platform::RunToEnd([&] {
    line = __LINE__ + 1;
    ReadNumberLine(file);
  });
  EXPECT_EQ(exitCode, 162);
  EXPECT_EQ(fake.files.output,
            "Runtime error 162 at number_line_test.cpp:" + std::to_string(line) + "\r\n");
}

}  // namespace
