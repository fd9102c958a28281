// Tests of the call log read back: which lines count, what their texts
// stand for, and a reader that skips overlong and unfinished lines.
#include "moderate/call_log_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moderate/read_only_file.h"
#include "platform/files/posix_files.h"
#include "testing/temp_dir.h"

namespace moderate {

namespace {

const std::string kCall = "2026-12-25T13:00:50+01:00\t1\t2400\t";

TEST(CallLogReading, TakesOnlyLinesOfTheLogsShape) {
  struct Case {
    std::string line;
    bool taken;
  };
  const Case kCases[] = {
      {kCall + "saved\tSam \\\\o/\thello \\x1b[5m", true},
      {kCall + "imported\t\tfrom afar", true},
      {"2026-12-25T13:00:50+01:00\t2:250/1.3\t0\timported\tJo\tfrom afar", true},
      {"2026-12-25T13:00:50+01:00\t2:250/1.3\t0\tsaved\tJo\thi", false},   // an address, not a node
      {"2026-12-25T13:00:50+01:00\t\t0\timported\tJo\tfrom afar", false},  // no origin
      {kCall + "failed 002\t\t", true},
      {"2026-12-25T13:00:50-05:30\t12\t0\tbreak\tSam\t", true},
      {kCall + "saved\tSam\t", false},           // saved, but no entry
      {kCall + "nothing\tSam\tstray", false},    // an entry where none is logged
      {kCall + "failed 2\t\t", false},           // the code has three digits
      {kCall + "left\tSam\t", false},            // no such outcome
      {kCall + "saved\tSam\thi\textra", false},  // seven fields
      {kCall + "saved\tSam", false},             // five
      {"2026-12-25 13:00:50+01:00\t1\t2400\tsaved\tSam\thi", false},
      {"2026-12-25T13:00:50\t1\t2400\tsaved\tSam\thi", false},  // no UTC offset
      {"2026-12-25T13:00:50+01:00\tone\t2400\tsaved\tSam\thi", false},
      {kCall + "saved\tSam\thi\\", false},    // a lone backslash
      {kCall + "saved\tSam\t\\x1G", false},   // not hexadecimal
      {kCall + "saved\tSam\tbell\a", false},  // a control byte as it is
      {kCall + "saved\tSam\thi\r", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ParseCallLogLine(c.line).has_value(), c.taken);
  }
  const std::string line = kCall + "saved\tSam\thi";
  std::optional<LoggedCall> call = ParseCallLogLine(line);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->time, "2026-12-25T13:00:50+01:00");
  EXPECT_EQ(call->node, "1");
  EXPECT_EQ(call->speed, "2400");
  EXPECT_EQ(call->outcome, "saved");
  EXPECT_EQ(call->caller, "Sam");
  EXPECT_EQ(call->entry, "hi");
}

TEST(CallLogReading, TextsStandForTheirBytes) {
  EXPECT_EQ(LoggedText("C:\\\\dos\xe1 \\x1b[5m\\x09"), "C:\\dos\xe1 \x1b[5m\t");
  EXPECT_EQ(LoggedText(""), "");
  EXPECT_FALSE(LoggedText("\\x1"));
  EXPECT_FALSE(LoggedText("\\X1b"));
}

// The reader skips what does not count, a line longer than any the log's
// writers make and a last line without its line end (still being written)
// among them, and hands on the rest in order.
TEST(CallLogReading, ReadsTheLinesThatCount) {
  platform::TempDir dir;
  const std::string a = kCall + "saved\tA\tone";
  const std::string b = kCall + "saved\tB\t" + std::string(1200, 'x');
  dir.Write("pelnix.log", a + "\n" + kCall + "saved\tC\t" + std::string(70000, 'y') + "\n" +
                              "garbage\n\n" + b + "\n" + kCall + "saved\tD\tunfinished");
  ReadOnlyFile log;
  ASSERT_FALSE(log.Open(dir.PathOf("pelnix.log")).Failed());
  CallLogReader reader(platform::PosixFiles(), log.fd);
  std::vector<std::string> lines;
  std::string_view line;
  LoggedCall call;
  while (reader.Next(line, call)) lines.emplace_back(line);
  EXPECT_EQ(reader.code(), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{a, b}));
}

}  // namespace

}  // namespace moderate
