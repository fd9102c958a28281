// End-to-end runs of the built door for the keys of today's terminals: the
// Backspace key's 127 erasing from the caller's line and from the local
// keyboard, with the exact bytes both screens receive and the entry stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kSaving;

const std::string kScreen = "\x1b[1;36mWall\r\n";

TEST(TerminalKeys, DeleteByteErasesAsBackspaceDoesFromEitherSide) {
  struct Case {
    const char* name;
    bool fromCaller;
  };
  const Case kCases[] = {{"from the caller", true}, {"from the local keyboard", false}};
  // The field is at column 10, row 5: the b stood at column 11.
  const std::string echo = "ab\x1b[5;11H \x1b[5;11Hc";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "old\r\n");
    DoorSession door(dir);
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    if (c.fromCaller) {
      door.SendCaller(
          "ab\x7f"
          "c\r");
    } else {
      door.PressLocal(
          "ab\x7f"
          "c\r");
    }
    EXPECT_EQ(door.Wait(), 0);
    const std::string expected = kClear + kScreen + kField + echo + kSaving + kFarewell;
    EXPECT_EQ(door.Caller(), expected);
    EXPECT_EQ(door.Local(), expected);
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\nac\r\n");
  }
}

}  // namespace
