// End-to-end runs of the built door whose entry field runs out: a caller
// who stops typing, one whose time on the board is up, and the bridge's
// --idle reaching the door. Each limit is a second, and only the outcome is
// checked: nothing saved, "aBoRTiNG", the farewell and exit code 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/door_screen_bytes.h"
#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/run_program.h"

namespace e2e {
namespace {

const std::string kScreen = "\x1b[1;36mWall\r\n";

TEST(FieldLimits, AnIdleOrOutOfTimeCallerLeavesWithNothingSaved) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  const Case kCases[] = {
      {"idle", {"PELNIX_IDLE_SECONDS=1"}},
      {"out of time", {"PELNIX_IDLE_SECONDS=0", "PELNIX_TIME_LEFT_SECONDS=1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    FillDoorFiles(dir, kScreen, "old\r\n");
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, c.env);
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    door.SendCaller("ab");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.Caller(), kClear + kScreen + kField + "ab" + kAborting + kFarewell);
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
  }
}

TEST(FieldLimits, TheBridgesIdleLimitReachesTheDoor) {
  DoorDirectory dir;
  dir.Remove("CONFIG.RA");
  dir.Remove("EXITINFO.BBS");
  FillDoorFiles(dir, kScreen, "old\r\n");
  // DOOR32.SYS: a telnet caller on descriptor 3, an hour left, node 1.
  dir.Write("node1/DOOR32.SYS",
            "2\r\n3\r\n38400\r\nBoard\r\n1\r\nJo Caller\r\nJo\r\n10\r\n60\r\n"
            "1\r\n1\r\n");
  DoorSession door(ProgramPath("bridge"), dir,
                   {"--idle", "1", dir.PathOf("node1/DOOR32.SYS"), dir.Prefix()});
  ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller() << door.Local();
  EXPECT_EQ(door.Wait(), 0) << door.Local();
  EXPECT_NE(door.Caller().find(kAborting + kFarewell), std::string::npos) << door.Caller();
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
}

}  // namespace
}  // namespace e2e
