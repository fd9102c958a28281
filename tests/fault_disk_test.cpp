// A full disk under the built door: the door's files on a small tmpfs that
// the test mounts and fills. A saving run must stop with exit code 101 and
// the run-time error report at the saving message, and leave the entries
// file exactly as it was, also when part of the line would still have fit.
// A run that saves nothing ends normally. Mounting needs root (or the
// right to mount): elsewhere the test is skipped with a message. A file size
// limit that the entries file has reached stops the save the same way.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/small_disk.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using platform::SmallDisk;

TEST(FaultDisk, AFullDiskStopsTheSaveAndKeepsTheEntriesFile) {
  struct Case {
    const char* name;
    std::string entries;
    std::string keys;
    int exitCode;
  };
  // 512 lines of 8 bytes fill exactly one page: the new line needs a page
  // the disk does not have. 511 lines leave 8 bytes in the page: the line's
  // first bytes would still fit, and the write must be undone.
  std::string pageFull;
  for (int i = 0; i < 512; ++i) pageFull += "abcdef\r\n";
  const std::string pageAlmostFull = pageFull.substr(8);
  const Case kCases[] = {
      {"the line needs a new page", pageFull, "a new entry\r", 101},
      {"part of the line would fit", pageAlmostFull, "a new entry\r", 101},
      {"a run that saves nothing", pageAlmostFull, "\r", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Why();
    DoorDirectory dir;
    disk.Write("pelnix.ctl", e2e::kControl);
    disk.Write("pelnix.ans", "\x1b[1;36mWall\r\n");
    disk.Write("pelnix.dat", c.entries);
    disk.Fill();

    DoorSession door(dir, {"1", "2", dir.Prefix(), disk.Prefix()});
    ASSERT_TRUE(door.WaitForCaller(e2e::kField)) << door.Local();
    door.SendCaller(c.keys);
    EXPECT_EQ(door.Wait(), c.exitCode);
    EXPECT_EQ(disk.Read("pelnix.dat"), c.entries) << "the entries file changed";
    if (c.exitCode == 101) {
      EXPECT_NE(door.Local().find("Runtime error 101"), std::string::npos) << door.Local();
      EXPECT_EQ(door.Caller().find("SaViNG"), std::string::npos) << "stopped at the message";
      EXPECT_EQ(door.Caller().find("Runtime error"), std::string::npos) << "local only";
    } else {
      EXPECT_TRUE(door.Caller().ends_with(e2e::kFarewell));
    }
  }
}

// A file size limit (ulimit -f) that a board sets for its doors, reached by
// the entries file: the save fails as on a full disk, and the run ends with
// 101 and the report, the file unchanged, instead of dying by SIGXFSZ.
TEST(FaultDisk, AFileSizeLimitStopsTheSaveLikeAFullDisk) {
  struct Case {
    const char* name;
    std::size_t room;  // bytes the limit leaves beyond the entries file
  };
  const Case kCases[] = {
      {"the file is at the limit", 0},
      {"part of the line would fit", 3},
  };
  std::string entries;
  for (int i = 0; i < 128; ++i) entries += "abcdef\r\n";
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < entries.size() + 64) {
    GTEST_SKIP() << "the file size limit here is already below what the test needs";
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, "\x1b[1;36mWall\r\n", entries);
    // The door inherits the limit; the test takes its own back at once.
    rlimit limited = before;
    limited.rlim_cur = entries.size() + c.room;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    DoorSession door(dir);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    ASSERT_TRUE(door.WaitForCaller(e2e::kField)) << door.Local();
    door.SendCaller("a new entry\r");
    EXPECT_EQ(door.Wait(), 101);
    EXPECT_EQ(dir.Read("pelnix.dat"), entries) << "the entries file changed";
    EXPECT_NE(door.Local().find("Runtime error 101"), std::string::npos) << door.Local();
  }
}

}  // namespace
