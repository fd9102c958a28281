// The built door blocked for the entries file's lock, which this test holds
// as another program would: from the start of the call, or from the moment
// the caller pressed Enter. The test waits until the kernel lists the door
// as blocked for the lock; the caller's hang-up then ends the run with the
// hang-up message and exit code 0, the break key at the local keyboard with
// 255, and in neither case is anything saved. The hang-up comes whenever
// the test gets to it, before or after the door's first look at the line.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/held_lock.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::HeldLock;

const std::string kScreen = "\x1b[1;36mWall of PeLNiX\r\n";
const std::string kOld = "old entry\r\n";

TEST(FaultLockWait, HangUpOrBreakKeyWhileBlockedForTheLockEndsTheRun) {
  enum class Way { kHangUp, kBreakKey };
  struct Case {
    const char* name;
    bool heldFromTheStart;  // else taken once the field is shown
    Way way;
    int exitCode;
  };
  const Case kCases[] = {
      {"held from the start, hang-up", true, Way::kHangUp, 0},
      {"held from the start, break key", true, Way::kBreakKey, 255},
      {"held at the save, hang-up", false, Way::kHangUp, 0},
      {"held at the save, break key", false, Way::kBreakKey, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, kOld);
    const std::string entries = dir.PathOf("pelnix.dat");
    std::optional<HeldLock> lock;
    if (c.heldFromTheStart) lock.emplace(entries);
    DoorSession door(dir);
    if (!c.heldFromTheStart) {
      ASSERT_TRUE(door.WaitForCaller(e2e::kField)) << door.Caller();
      lock.emplace(entries);
      door.SendCaller("entry\r");
    }
    ASSERT_TRUE(lock->Held());
    ASSERT_TRUE(e2e::WaitForLockWaiter(entries)) << "the door never blocked for the lock";
    if (c.way == Way::kHangUp) {
      door.HangUp();
    } else {
      door.PressLocal("\x03");
    }
    EXPECT_EQ(door.Wait(), c.exitCode);
    if (c.way == Way::kHangUp) {
      EXPECT_TRUE(door.Local().ends_with(e2e::LossEnding(e2e::kHangUp))) << door.Local();
    }
    EXPECT_EQ(door.Caller().find(e2e::kSaving), std::string::npos) << door.Caller();
    EXPECT_EQ(dir.Read("pelnix.dat"), kOld);
  }
}

}  // namespace
