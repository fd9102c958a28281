// A FIFO where the built door expects a file, as a sysop's slip or a hostile
// board setup can leave one: the board's CONFIG.RA and EXITINFO.BBS, and
// the door's pelnix.ctl, pelnix.ans and pelnix.dat. Nobody writes into the
// FIFO, so a door that read from it would wait for ever. Each must be
// refused with access denied (5), as a directory is, and the run end as
// that refusal ends it: the start-up's message for a host file, the
// run-time error report with code 5 for the door's own files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kClear;

const std::string kScreen = "\x1b[1;36mWall of PeLNiX\r\n";
const std::string kOld = "old entry\r\n";

TEST(FaultSpecialFiles, FifoWhereAFileIsExpectedIsRefusedWithFive) {
  struct Case {
    const char* file;
    int exitCode;
    std::string local;   // what the local screen shows of the refusal
    std::string caller;  // all the caller gets
  };
  const Case kCases[] = {
      {"CONFIG.RA", 0, e2e::kConfigFailed, ""},
      {"EXITINFO.BBS", 0, e2e::kExitInfoFailed, ""},
      {"pelnix.ctl", 5, "Runtime error 005", ""},
      {"pelnix.ans", 5, "Runtime error 005", ""},
      {"pelnix.dat", 5, "Runtime error 005", kClear + kScreen},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, kOld);
    dir.Remove(c.file);
    ASSERT_EQ(mkfifo(dir.PathOf(c.file).c_str(), 0600), 0);
    DoorSession door(dir);
    EXPECT_EQ(door.Wait(), c.exitCode) << "-1: the door hung on the FIFO";
    EXPECT_NE(door.Local().find(c.local), std::string::npos) << door.Local();
    EXPECT_EQ(door.Caller(), c.caller);
  }
}

}  // namespace
