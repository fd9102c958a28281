// The pending code and the ends of the run: CheckIo's report and exit code,
// TakeIoError, and HaltProgram, which writes out and closes only the console.
#include "common/io_error.h"

#include <gtest/gtest.h>

#include <string>

#include "common/text_file.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace {

// The fixture puts the console on standard error, so text written to it lands in `errors` while
// the run-time report lands in `output`, and each test can check the two apart.
class IoErrorTest : public records_test::FreshRecords, public ::testing::Test {
 protected:
  IoErrorTest() {
    fake.files.standardStreamsAreDevices = false;
    OpenConsole(platform::kStandardError);
  }

  platform::FakePlatform fake;
};

TEST_F(IoErrorTest, CheckIoReturnsWhenNothingIsPending) {
  EXPECT_EQ(platform::RunToEnd([] { CheckIo(); }), std::nullopt);
  EXPECT_EQ(fake.files.output, "");
}

TEST_F(IoErrorTest, CheckIoReportsTheCodeAndThePlaceOfTheCheck) {
  struct Case {
    uint16_t code;
    // EndOnIoError pads to three digits: 2 gets two zeros and becomes "002", while 101 gets none.
    const char* digits;
  } const kCases[] = {{2, "002"}, {5, "005"}, {101, "101"}, {104, "104"}, {162, "162"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    fake.files.output.clear();
    // The run that ended in the case before closed the console, so each case opens it again.
    OpenConsole(platform::kStandardError);
    PendingIoError = c.code;
    int line = 0;
    auto exitCode = platform::RunToEnd([&] {
      // CheckIo's default argument takes the line of its call, so this must stay directly above
      // that call.
      line = __LINE__ + 1;
      CheckIo();
    });
    EXPECT_EQ(exitCode, c.code);
    EXPECT_EQ(fake.files.output, std::string("Runtime error ") + c.digits +
                                     " at io_error_test.cpp:" + std::to_string(line) + "\r\n");
    EXPECT_EQ(Console().mode, FileMode::kClosed);
    EXPECT_EQ(fake.files.errors, "");
  }
}

TEST_F(IoErrorTest, UncheckedOpenFailsThenCheckedReadEndsTheRun) {
  TextFile file;
  NameTextFile(file, ShortText("missing.txt"));
  auto exitCode = platform::RunToEnd([&] {
    OpenForReading(file);
    // The failed open left 2 pending but did not end the run; the read gives an empty line, and
    // only CheckIo acts on the code.
    EXPECT_EQ(ReadLine(file).View(), "");
    CheckIo();
  });
  EXPECT_EQ(exitCode, 2);
  // Searching backwards from position 0 makes this a prefix test, which leaves the line number
  // open.
  EXPECT_EQ(fake.files.output.rfind("Runtime error 002 at io_error_test.cpp:", 0), 0u);
}

TEST_F(IoErrorTest, TakeIoErrorClearsTheCode) {
  TextFile file;
  NameTextFile(file, ShortText("missing.txt"));
  OpenForReading(file);
  EXPECT_EQ(TakeIoError(), 2);
  EXPECT_EQ(TakeIoError(), 0);
  EXPECT_EQ(platform::RunToEnd([] { CheckIo(); }), std::nullopt);
}

// HaltProgram never looks at PendingIoError, so the exit code stays 0 and no report is written. It
// closes only the console: "said" comes out, while "held back" is still in the buffer of `display`
// and its file is empty.
TEST_F(IoErrorTest, HaltProgramIgnoresAPendingCodeAndLosesOtherBuffers) {
  TextFile display;
  NameTextFile(display, ShortText("shown.ans"));
  OpenForWriting(display);
  WriteText(display, "held back");
  WriteText(Console(), "said");
  PendingIoError = 5;
  EXPECT_EQ(platform::RunToEnd([] { HaltProgram(0); }), 0);
  EXPECT_EQ(fake.files.output, "");
  EXPECT_EQ(fake.files.errors, "said");
  EXPECT_EQ(Console().mode, FileMode::kClosed);
  EXPECT_EQ(fake.disk.Contents("shown.ans"), "");
  CloseTextFile(display);
}

}  // namespace
