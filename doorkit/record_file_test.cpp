// Tests of record files over the fake platform's in-memory disk: the name
// rule, the read-write open and its refusals, whole, short and long records,
// and closing.
#include "doorkit/record_file.h"

#include <gtest/gtest.h>

#include <string>

#include "common/io_error.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"
#include "testing/kit_fixtures.h"

namespace {

using kit_test::Pattern;

// Remembers the mode of every open, forwarding to the fake files.
struct ModeRecordingFiles : platform::FakeFiles {
  explicit ModeRecordingFiles(platform::Files& target) : FakeFiles(target) {}
  platform::OpenResult Open(std::string_view name, platform::OpenMode mode) override {
    // The mode is noted before the call is passed on, so a refused open would be counted too.
    modes.push_back(mode);
    return FakeFiles::Open(name, mode);
  }
  std::vector<platform::OpenMode> modes;
};

// The field holds 16 bytes and ReadRecord fills it up to recordSize without knowing its length, so
// a test that assigns a larger record size must enlarge it first.
struct RecordFileTest : ::testing::Test {
  // The file in the host's directory; its name there.
  std::string Put(const std::string& name, const std::string& bytes) {
    kit.disk.Put(kDir + name, bytes);
    return kDir + name;
  }

  const std::string kDir = "/host/";
  kit_test::FreshKit kit;
  RecordFile file;
  uint8_t record[16] = {};
};

TEST_F(RecordFileTest, ReadsOneWholeRecordOpenedReadWrite) {
  ModeRecordingFiles files(kit.files);
  platform::ThePlatform().files = &files;
  AssignRecordFile(file, ShortText(Put("HOST.DAT", Pattern(16))), 16);
  OpenRecordFile(file);
  ReadRecord(file, record);
  CloseRecordFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 16), Pattern(16));
  // This one must be an ASSERT, since the next line reads modes[0].
  ASSERT_EQ(files.modes.size(), 1u);
  EXPECT_EQ(files.modes[0], platform::OpenMode::kReadWrite);
}

TEST_F(RecordFileTest, RecordSizeDecidesShortAndLongFiles) {
  struct Case {
    std::size_t fileSize;
    uint16_t code;
  };
  // The sizes sit on both sides of the 16-byte record. With 15 bytes the read loop goes on until a
  // read returns none, then 15 < 16 sets 100. With 17 only 16 are asked for, so the extra byte is
  // no failure.
  const Case kCases[] = {{0, 100}, {15, 100}, {16, 0}, {17, 0}, {1000, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fileSize);
    records_test::FreshKitRecords::Reset();
    AssignRecordFile(file, ShortText(Put("HOST.DAT", Pattern(c.fileSize))), 16);
    OpenRecordFile(file);
    // If the open had failed, ReadRecord would set 103 and hide the cause.
    ASSERT_EQ(PendingIoError, 0);
    ReadRecord(file, record);
    EXPECT_EQ(PendingIoError, c.code);
    // What came is in the field, even when it is not a whole record.
    std::size_t got = std::min<std::size_t>(c.fileSize, 16);
    // Only the first got bytes are compared, because ReadRecord leaves the rest of the field as it
    // was.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record), got), Pattern(got));
    // The short cases leave 100 pending; clearing it lets the last check see the close's own
    // result.
    PendingIoError = 0;
    CloseRecordFile(file);
    EXPECT_EQ(PendingIoError, 0);
  }
}

TEST_F(RecordFileTest, RefusedOpenSetsTheSystemsCodeAndLeavesTheFileClosed) {
  struct Case {
    const char* name;
    std::string relative;
    uint16_t injected;
    uint16_t code;
  };
  // The read-only case needs the file to exist, so that its 5 comes from the injected fault and
  // not a 2 from a missing file.
  Put("HOST.DAT", Pattern(16));
  const Case kCases[] = {
      {"missing file", "NONE.DAT", 0, 2},
      {"missing directory", "nodir/HOST.DAT", 0, 3},
      {"a directory", "", 0, 5},
      {"read-only file", "HOST.DAT", 5, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    records_test::FreshKitRecords::Reset();
    kit.files.faults.clear();
    // With injected at 0 no fault is set, and the code comes from the fake disk itself.
    if (c.injected != 0)
      kit.files.faults.push_back({platform::FileCall::kOpen, "HOST.DAT", 0, c.injected});
    AssignRecordFile(file, ShortText(kDir + c.relative), 16);
    OpenRecordFile(file);
    EXPECT_EQ(PendingIoError, c.code);
    EXPECT_FALSE(file.open);
  }
}

TEST_F(RecordFileTest, RefusedReadSetsTheSystemsCode) {
  AssignRecordFile(file, ShortText(Put("HOST.DAT", Pattern(16))), 16);
  OpenRecordFile(file);
  // ReadRecord returns at the first non-zero code, so the 162 is not replaced by the 100 of a
  // short record, although no byte arrived.
  kit.files.faults.push_back({platform::FileCall::kRead, "", 0, 162});
  ReadRecord(file, record);
  EXPECT_EQ(PendingIoError, 162);
}

TEST_F(RecordFileTest, NameCountsUpToItsSeventyNinthCharacterOrANul) {
  const std::string& prefix = kDir;
  // The prefix takes 6 characters, so 73 are added to reach 79; the first case then gives 87
  // characters.
  std::string kept = prefix + std::string(79 - prefix.size(), 'n');
  struct Case {
    const char* name;
    std::string given;
    std::string opened;
  };
  const Case kCases[] = {
      {"longer than 79", kept + "TAIL.DAT", kept},
      {"exactly 79", kept, kept},
      {"NUL inside", prefix + "HOST.DAT" + std::string(1, '\0') + "junk", prefix + "HOST.DAT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    AssignRecordFile(file, ShortText(c.given), 16);
    EXPECT_EQ(std::string(file.name.View()), c.opened);
  }
  // The cut name is the one the system is asked for.
  kit.disk.Put(kept, Pattern(16));
  AssignRecordFile(file, ShortText(kept + "TAIL.DAT"), 16);
  OpenRecordFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_TRUE(file.open);
  CloseRecordFile(file);
}

TEST_F(RecordFileTest, ReadingOrClosingAFileThatIsNotOpenIsAFailure) {
  // Assigning leaves open false, so both calls stop with 103 before the handle of -1 is used.
  AssignRecordFile(file, ShortText(kDir + "NONE.DAT"), 16);
  ReadRecord(file, record);
  EXPECT_EQ(TakeIoError(), 103);
  CloseRecordFile(file);
  EXPECT_EQ(TakeIoError(), 103);
}

}  // namespace
