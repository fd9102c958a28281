// End-to-end runs of the built door for today's terminals: the Backspace
// key's 127 erasing from the caller's line and from the local keyboard, the
// caller's cursor and function keys kept out of the entry, and a sysop's
// terminal that speaks UTF-8, with the exact bytes both screens receive and
// the entry stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using namespace std::string_literals;

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kHangUp;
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

TEST(TerminalKeys, CallersCursorEditingAndFunctionKeysAreNeverText) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "old\r\n");
  DoorSession door(dir);
  ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
  // Left, Right, Delete, Home, application Up, F1 and the PC's Left pair.
  door.SendCaller(
      "abc\x1b[D\x1b[C\x1b[3~\x1b[1~\x1bOA\x1bOP\0\x4b"
      "d\r"s);
  EXPECT_EQ(door.Wait(), 0);
  const std::string expected = kClear + kScreen + kField + "abcd" + kSaving + kFarewell;
  EXPECT_EQ(door.Caller(), expected);
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\nabcd\r\n");
}

// The CP437 bytes of a screen as a UTF-8 terminal must show them.
std::string ShownInUtf8(const std::string& cp437) {
  std::string shown;
  for (char c : cp437) {
    switch (static_cast<unsigned char>(c)) {
      case 0xC9:
        shown += "\u2554";
        break;
      case 0xCD:
        shown += "\u2550";
        break;
      case 0xBB:
        shown += "\u2557";
        break;
      case 0xFE:
        shown += "\u25a0";
        break;
      case 0x82:
        shown += "\u00e9";
        break;
      case 0x9C:
        shown += "\u00a3";
        break;
      default:
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "a byte this table lacks";
        shown += c;
    }
  }
  return shown;
}

const std::string kBoxScreen = "\x1b[1;36m\xc9\xcd\xcd\xbb\r\n";

// A local call on a `none` line in the sysop's UTF-8 terminal, as the demo
// runs: the screen shows CP437 as its characters, what the sysop types in
// UTF-8 is stored as CP437 (also where the locale is named but not
// installed), and PELNIX_LOCAL_CHARSET=cp437 (a board's
// caller on standard input and output) or LANG=C leaves the bytes as they are.
TEST(TerminalKeys, Utf8LocalTerminalShowsAndTypesCp437) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string typed;
    bool translated;
  };
  const Case kCases[] = {
      {"UTF-8 locale", {"LANG=C.UTF-8"}, "\u00e9t\u00e9 \u00a3\r", true},
      {"a UTF-8 locale named but not installed",
       {"LANG=en_US.UTF-8"},
       "\u00e9t\u00e9 \u00a3\r",
       true},
      {"UTF-8 locale, turned off",
       {"LANG=C.UTF-8", "PELNIX_LOCAL_CHARSET=cp437"},
       "\x82t\x82 \x9c\r",
       false},
      {"C locale", {"LANG=C"}, "\x82t\x82 \x9c\r", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir(/*localCall=*/true);
    e2e::FillDoorFiles(dir, kBoxScreen, "");
    std::vector<std::string> env = c.env;
    env.push_back("FOSSIL_COM1=none");
    DoorSession door(dir, {"1", "1", dir.Prefix(), dir.Prefix()}, env);
    ASSERT_TRUE(door.WaitForLocal(kField)) << door.Local();
    door.PressLocal(c.typed);
    EXPECT_EQ(door.Wait(), 0);
    const std::string cp437 = kClear + kBoxScreen + kField + "\x82t\x82 \x9c" + kSaving + kFarewell;
    EXPECT_EQ(door.Local(), c.translated ? ShownInUtf8(cp437) : cp437);
    EXPECT_EQ(dir.Read("pelnix.dat"), "\x82t\x82 \x9c\r\n");
  }
}

// In a remote call only the local screen is translated: the caller gets the
// CP437 bytes, the hang-up message's 0xFE included on the local side.
TEST(TerminalKeys, Utf8LocalTerminalLeavesTheCallersBytesAlone) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kBoxScreen, "");
  DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {"LANG=C.UTF-8"});
  ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
  door.SendCaller("\x9c");
  ASSERT_TRUE(door.WaitForCaller(kField + "\x9c")) << door.Caller();
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  const std::string shown = kClear + kBoxScreen + kField + "\x9c";
  EXPECT_EQ(door.Caller(), shown);
  EXPECT_EQ(door.Local(), ShownInUtf8(shown + kClear + kHangUp + "\r\n"));
}

// A caller's flood at the field never lets the door wait, yet Ctrl-C typed
// on the local keyboard meanwhile still ends the run with 255, and nothing
// of the flood is saved.
TEST(TerminalKeys, LocalBreakKeyEndsTheRunDuringACallersFlood) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "old\r\n");
  DoorSession door(dir);
  ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
  door.SendCaller(std::string(1 << 16, 'x'));
  door.PressLocal("\x03");
  EXPECT_EQ(door.Wait(), 255);
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
}

}  // namespace
