// Another program holds the entries file's lock, as the sysop's tool or a
// stuck door would, while a caller uses the built door: from the start of
// the call, or from the moment the caller pressed Enter. The door must send
// the caller all it showed before it waits, keep watching the carrier while
// it waits, and end with the hang-up message when the caller hangs up, the
// entry unsaved and the file untouched. The lock is the one every program
// takes, the open file description's record lock, held here by this test.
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
using e2e::kClear;
using e2e::kField;

const std::string kScreen = "\x1b[1;36mWall of PeLNiX\r\n";
const std::string kOld = "old entry\r\n";

TEST(FaultLock, HangUpWhileAnotherHoldsTheLockEndsTheRun) {
  struct Case {
    const char* name;
    bool heldFromTheStart;  // else taken once the field is shown
    std::string sent;       // all the caller gets, sent before the door waits
  };
  const Case kCases[] = {
      {"held from the start: the screen is sent, the field never drawn", true, kClear + kScreen},
      {"taken while the caller types: the entry is echoed, never saved", false,
       kClear + kScreen + kField + "entry"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, kOld);
    std::optional<HeldLock> lock;
    if (c.heldFromTheStart) lock.emplace(dir.PathOf("pelnix.dat"));
    DoorSession door(dir);
    if (!c.heldFromTheStart) {
      ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
      lock.emplace(dir.PathOf("pelnix.dat"));
      door.SendCaller("entry\r");
    }
    ASSERT_TRUE(lock->Held());
    // What the caller gets while the door waits for the lock; nothing held
    // back in the transmit buffer.
    EXPECT_TRUE(door.WaitForCaller(c.sent)) << door.Caller();
    door.HangUp();
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.Caller(), c.sent);
    EXPECT_TRUE(door.Local().ends_with(e2e::LossEnding(e2e::kHangUp))) << door.Local();
    EXPECT_EQ(dir.Read("pelnix.dat"), kOld);
  }
}

// A lock held for a while by another program only delays the save: once it
// is let go, the entry is saved behind what that program wrote.
TEST(FaultLock, EntryIsSavedOnceTheLockIsLetGo) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, kOld);
  DoorSession door(dir);
  ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
  {
    HeldLock lock(dir.PathOf("pelnix.dat"));
    ASSERT_TRUE(lock.Held());
    door.SendCaller("entry\r");
    ASSERT_TRUE(door.WaitForCaller(kField + "entry")) << door.Caller();
    dir.Write("pelnix.dat", kOld + "theirs\r\n");
  }
  EXPECT_TRUE(door.WaitForCaller(e2e::kSaving)) << door.Caller();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(dir.Read("pelnix.dat"), kOld + "theirs\r\nentry\r\n");
}

}  // namespace
