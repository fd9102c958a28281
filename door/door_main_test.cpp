// Tests of the door's main flow on the fake platform, with its files on the
// in-memory disk: where each file failure stops the run and what the
// caller saw by then, a full disk that leaves the entries file as it was, a
// typed 0x1A that never reaches the file, the screen file's end, the length
// of the two pauses and a hang-up after the save.
#include "door/door_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "testing/command_line.h"
#include "testing/door_screen_bytes.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace {

using namespace std::string_literals;

using e2e::kAborting;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kSaving;

const std::string kScreen = "\x1b[1;36mHello\r\n";

// A remote call as start-up leaves it, in a door directory of its own.
class DoorMainTest : public records_test::FreshKitRecords, public ::testing::Test {
 protected:
  DoorMainTest() {
    platform::SetCommandLineText("1 2 " + kDir + " " + kDir);
    DoorState.ComPort = 1;
    OpenConsole(platform::kStandardOutput);
    fake_.disk.Put(kDir + "pelnix.ctl", e2e::kControl);
    fake_.disk.Put(kDir + "pelnix.ans", kScreen);
    fake_.disk.Put(kDir + "pelnix.dat", "old\r\n");
  }
  // A further run in the same test: the console is open again, nothing is
  // pending and what the last run sent is forgotten.
  void NextRun() {
    Reset();
    DoorState.ComPort = 1;
    OpenConsole(platform::kStandardOutput);
    fake_.line.sent.clear();
    fake_.files.output.clear();
  }
  int Run() {
    std::optional<int> code = platform::RunToEnd([] { DoorMain(); });
    EXPECT_TRUE(code.has_value()) << "DoorMain returned";
    return code.value_or(-1);
  }

  const std::string kDir = "/door/";
  platform::FakePlatform fake_;
};

TEST_F(DoorMainTest, FileFailuresStopAtTheNextCheckedOutput) {
  struct Case {
    const char* name;
    const char* file;
    uint16_t code;
    std::string sent;  // what reached the caller before the stop
  };
  const Case kCases[] = {
      {"control file refused: before the screen is cleared", "pelnix.ctl", 5, ""},
      {"screen file missing: at the clear-screen", "pelnix.ans", 2, ""},
      {"entries file read-only: before the field is drawn", "pelnix.dat", 5, kClear + kScreen},
      {"entries directory missing", "pelnix.dat", 3, kClear + kScreen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NextRun();
    fake_.files.faults = {{platform::FileCall::kOpen, c.file, 0, c.code}};
    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(fake_.line.sent, c.sent);
    EXPECT_TRUE(fake_.files.output.starts_with(c.sent + "Runtime error 00" + char('0' + c.code)))
        << fake_.files.output;
    EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\n");
  }
}

// The write comes before the saving message, so the message never shows:
// the caller is not told the entry was saved when it was not.
TEST_F(DoorMainTest, FullDiskStopsWith101AndLeavesTheFileAsItWas) {
  fake_.files.faults = {{platform::FileCall::kWrite, "", 4, 101}};
  fake_.line.Deliver("abcdef\r");
  EXPECT_EQ(Run(), 101);
  EXPECT_EQ(fake_.line.sent, kClear + kScreen + kField + "abcdef");
  EXPECT_NE(fake_.files.output.find("Runtime error 101"), std::string::npos);
  EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\n");
}

// What the caller saw in the field is what is stored: the editor refuses
// 0x1A, which would otherwise end the file for every reader.
TEST_F(DoorMainTest, TypedEndMarkerNeverLandsInTheFile) {
  fake_.line.Deliver(
      "a\x1A"
      "b\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_.line.sent, kClear + kScreen + kField + "ab" + kSaving + kFarewell);
  EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\nab\r\n");
}

TEST_F(DoorMainTest, ScreenFileIsShownUpToItsEndOrFirstEndMarker) {
  struct Case {
    const char* name;
    std::string screen;
    std::string shown;
  };
  const Case kCases[] = {
      {"empty screen file", "", ""},
      {"0x1A in the middle",
       "ab\x1A"
       "cd",
       "ab"},
      {"0x1A first",
       "\x1A"
       "abc",
       ""},
      {"other bytes pass as they are", "\x1b[2J\0\r\n\x7F\xFF"s, "\x1b[2J\0\r\n\x7F\xFF"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NextRun();
    fake_.disk.Put(kDir + "pelnix.ans", c.screen);
    fake_.line.Deliver("\r");
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(fake_.line.sent.starts_with(kClear + c.shown + kField)) << fake_.line.sent;
  }
}

// A control file saved by a Linux editor ends its lines in LF alone: the
// field is the one its four lines give, and the entry is saved.
TEST_F(DoorMainTest, ControlFileWithLinuxLineEnds) {
  fake_.disk.Put(kDir + "pelnix.ctl", "10\n5\n40\n14\n");
  fake_.line.Deliver("abc\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_.line.sent, kClear + kScreen + kField + "abc" + kSaving + kFarewell);
  EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\nabc\r\n");
}

// The fifth line names the board the farewell sends the caller back to;
// the credit line stays as it is.
TEST_F(DoorMainTest, FarewellNamesTheBoardOfTheControlFile) {
  fake_.disk.Put(kDir + "pelnix.ctl", e2e::kControl + "Dark Side BBS\r\n");
  fake_.line.Deliver("\r");
  EXPECT_EQ(Run(), 0);
  std::string farewell = kFarewell;
  farewell.replace(farewell.rfind("KoLVeRaN"), 8, "Dark Side BBS");
  EXPECT_TRUE(fake_.line.sent.ends_with(farewell)) << fake_.line.sent;
}

// Blanks and tabs around the numbers are no part of them, so a length of
// "40 " still lets the caller save; a line that is missing says so.
TEST_F(DoorMainTest, ControlNumbersWithBlanksAroundThem) {
  fake_.disk.Put(kDir + "pelnix.ctl", "10 \r\n\t5\r\n40 \r\n 14\t\r\n");
  fake_.line.Deliver("abc\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_.line.sent, kClear + kScreen + kField + "abc" + kSaving + kFarewell);
  EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\nabc\r\n");
  EXPECT_TRUE(fake_.files.notes.empty());

  NextRun();
  fake_.files.notes.clear();
  fake_.disk.Put(kDir + "pelnix.ctl", "10\r\n5\r\n40\r\n");
  fake_.line.Deliver("\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake_.files.notes,
            std::vector<std::string>{kDir + "pelnix.ctl line 4 is missing, 0 is used"});
}

// The saving message stands for 1.10 s and the farewell for 0.60 s when no
// key cuts the pauses short.
TEST_F(DoorMainTest, MessagesStandForTheirPauses) {
  fake_.line.Deliver("abc\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_GE(fake_.clock.monotonicMs, 1700u);
  EXPECT_LT(fake_.clock.monotonicMs, 1800u);
  EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\nabc\r\n");
}

TEST_F(DoorMainTest, HangUpAfterTheSaveKeepsTheWholeEntry) {
  fake_.line.Deliver("abc\r");
  fake_.line.DropCarrierAfterSends((kClear + kScreen + kField + "abc" + kSaving).size());
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fake_.files.output.ends_with(e2e::kCarrierLost + "\r\n")) << fake_.files.output;
  EXPECT_EQ(fake_.line.sent, kClear + kScreen + kField + "abc" + kSaving);
  EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\nabc\r\n");
}

}  // namespace

namespace {

// A field ended by the idle limit or the caller's time saves nothing of what
// was typed and ends as an empty entry does, with a line on standard error.
TEST_F(DoorMainTest, IdleOrOutOfTimeCallerLeavesWithNothingSaved) {
  struct Case {
    const char* name;
    uint64_t idleLimitMs;
    uint64_t timeUpAfterMs;
    const char* said;
  };
  const Case kCases[] = {
      {"idle", 2000, 0, "the caller was idle for 2 seconds"},
      {"time up", 60000, 1500, "the caller's time on the board ran out"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    NextRun();
    fake_.disk.Put(kDir + "pelnix.dat", "old\r\n");
    DoorState.IdleLimitMs = c.idleLimitMs;
    DoorState.TimeUpAtMs = c.timeUpAfterMs == 0 ? 0 : fake_.clock.monotonicMs + c.timeUpAfterMs;
    fake_.line.Deliver("ab", fake_.clock.monotonicMs + 1);
    fake_.files.notes.clear();
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(fake_.files.notes.size(), 1u);
    EXPECT_TRUE(fake_.files.notes.front().starts_with(c.said)) << fake_.files.notes.front();
    EXPECT_EQ(fake_.line.sent, kClear + kScreen + kField + "ab" + kAborting + kFarewell);
    EXPECT_EQ(fake_.disk.Contents(kDir + "pelnix.dat"), "old\r\n");
  }
}

}  // namespace
