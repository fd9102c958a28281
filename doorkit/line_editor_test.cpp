// Tests of the line editor on the fake line and clock: what it draws, what
// each key code does to the text, the maximum length, the 8-bit column
// arithmetic of the erasing blank, and the key that ended the edit.
#include "doorkit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "testing/fake_platform.h"
#include "testing/kit_fixtures.h"

namespace {

using namespace std::string_literals;

// A remote call as start-up leaves it, with a stale end key that each edit
// must replace.
struct FakeKit : kit_test::CallKit {
  FakeKit() { DoorState.EditEndKey = 99; }

  // The caller types each key on its own, a second apart, so that no key is
  // taken as the rest of an ESC sequence or of an extended pair.
  void Type(const std::vector<std::string>& keys) {
    uint64_t at = 1000;
    for (const std::string& key : keys) {
      line.Deliver(key, at);
      at += 1000;
    }
  }

  // What reached the caller after the field was first drawn.
  std::string SentAfterDrawing(std::size_t drawn) const { return line.sent.substr(drawn); }
};

const std::string kColor = "\x1b[0;37;40m";  // foreground 7 on background 0

std::string Drawn(const std::string& gotoXY, const std::string& initial) {
  return gotoXY + kColor + initial;
}

struct EditCase {
  const char* name;
  std::string initial;
  uint8_t column;
  uint8_t maxLength;
  std::vector<std::string> keys;
  std::string result;
  uint8_t endKey;
  std::string sentWhileEditing;
};

// Every case is drawn at row 5.
const EditCase kEditCases[] = {
    {"Enter on an empty field", "", 10, 20, {"\r"}, "", 13, ""},
    {"Escape returns the text", "", 10, 20, {"a", "b", "c", "\x1b"}, "abc", 27, "abc"},
    {"backspace erases the last character",
     "hello",
     10,
     20,
     {"\b", "\r"},
     "hell",
     13,
     "\x1b[5;14H \x1b[5;14H"},
    {"backspace on an empty text does nothing", "", 10, 20, {"\b", "\b", "\r"}, "", 13, ""},
    {"127 erases as 8 does",
     "",
     10,
     20,
     {"a", "b", "\x7f", "c", "\r"},
     "ac",
     13,
     "ab\x1b[5;11H \x1b[5;11Hc"},
    {"127 on an empty text does nothing", "", 10, 20, {"\x7f", "\r"}, "", 13, ""},
    {"typing after a backspace",
     "ab",
     10,
     20,
     {"\b", "x", "\r"},
     "ax",
     13,
     "\x1b[5;11H \x1b[5;11Hx"},
    {"full text drops characters", "", 10, 3, {"a", "b", "c", "d", "\r"}, "abc", 13, "abc"},
    {"full text still erases",
     "abc",
     10,
     3,
     {"d", "\b", "d", "\x1b"},
     "abd",
     27,
     "\x1b[5;12H \x1b[5;12Hd"},
    {"maximum length 0", "xy", 10, 0, {"a", "\r"}, "xy", 13, ""},
    {"maximum length 0, empty text", "", 10, 0, {"a", "\r"}, "", 13, ""},
    {"initial text longer than the maximum",
     "hello",
     10,
     3,
     {"a", "\b", "a", "\b", "\b", "a", "\r"},
     "hea",
     13,
     "\x1b[5;14H \x1b[5;14H\x1b[5;13H \x1b[5;13H\x1b[5;12H \x1b[5;12Ha"},
    {"column past 255 wraps",
     "abcdefghij",
     250,
     20,
     {"\b", "\r"},
     "abcdefghi",
     13,
     "\x1b[5;3H \x1b[5;3H"},
    {"column at 255 after the last backspace",
     "a",
     255,
     20,
     {"\b", "\r"},
     "",
     13,
     "\x1b[5;255H \x1b[5;255H"},
};

TEST(LineEditor, EditsAndEnds) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    FakeKit kit;
    kit.Type(c.keys);
    ShortText result = EditLine(ShortText(c.initial), c.column, 5, c.maxLength, 7, 0);
    EXPECT_EQ(std::string(result.View()), c.result);
    EXPECT_EQ(DoorState.EditEndKey, c.endKey);
    const std::string drawn = Drawn("\x1b[5;" + std::to_string(c.column) + "H", c.initial);
    ASSERT_EQ(kit.line.sent.substr(0, drawn.size()), drawn);
    EXPECT_EQ(kit.SentAfterDrawing(drawn.size()), c.sentWhileEditing);
    EXPECT_EQ(kit.files.output, kit.line.sent) << "both screens see the same";
  }
}

TEST(LineEditor, DrawsWithThreeSeparateTexts) {
  FakeKit kit;
  kit.Type({"\r"});
  EditLine("ab", 35, 16, 20, 14, 1);
  EXPECT_EQ(kit.line.sent, "\x1b[16;35H\x1b[1;33;44mab");
  // Each SendText checks the carrier once before its first byte.
  std::string draw = "status";
  for (std::size_t i = 0; i < 8; ++i) draw += " send";
  draw += " status";
  for (std::size_t i = 0; i < 10; ++i) draw += " send";
  draw += " status send send kbhit";
  EXPECT_EQ(kit.trace.Joined().substr(0, draw.size()), draw);
}

struct CodeCase {
  const char* name;
  std::string typed;  // one key as the caller's terminal sends it
  bool added;
  char code;
};

const CodeCase kCodeCases[] = {
    // Cursor, editing and function keys, from the caller's terminal and as
    // the PC's extended pairs: none is text.
    {"Right", "\x1b[C", false, 0},
    {"Left", "\x1b[D", false, 0},
    {"Up", "\x1b[A", false, 0},
    {"Down", "\x1b[B", false, 0},
    {"application Left", "\x1bOD", false, 0},
    {"F1, application", "\x1bOP", false, 0},
    {"Home", "\x1b[1~", false, 0},
    {"Delete", "\x1b[3~", false, 0},
    {"Page Up", "\x1b[5~", false, 0},
    {"F1, vt", "\x1b[11~", false, 0},
    {"unmapped sequence", "\x1b[H", false, 0},
    {"Left pair", "\0\x4b"s, false, 0},
    {"Right pair", "\0\x4d"s, false, 0},
    {"Delete pair", "\0\x53"s, false, 0},
    {"0,8", "\0\x08"s, false, 0},
    {"Alt-T", "\0\x14"s, false, 0},
    {"Alt-C", "\0\x2e"s, false, 0},
    {"Alt-J", "\0\x24"s, false, 0},
    {"0,254", "\0\xfe"s, false, 0},
    {"unmapped pair", "\0\x3b"s, false, 0},
    // Bytes typed as they are: CP437 art, but never the three codes that
    // stand for keys.
    {"byte 201 typed directly", "\xc9", true, '\xc9'},
    {"byte 204 typed directly", "\xcc", true, '\xcc'},
    {"byte 206 typed directly", "\xce", true, '\xce'},
    {"byte 254 typed directly", "\xfe", true, '\xfe'},
    {"byte 200 typed directly", "\xc8", false, 0},
    {"byte 208 typed directly", "\xd0", false, 0},
    {"byte 255 typed directly", "\xff", false, 0},
};

TEST(LineEditor, KeyCodesAddedOrIgnored) {
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE(c.name);
    FakeKit kit;
    kit.Type({c.typed, "\r"});
    ShortText result = EditLine("", 1, 1, 20, 7, 0);
    const std::string expected = c.added ? std::string(1, c.code) : "";
    EXPECT_EQ(std::string(result.View()), expected);
    EXPECT_EQ(kit.SentAfterDrawing(Drawn("\x1b[1;1H", "").size()), expected);
    EXPECT_EQ(DoorState.EditEndKey, 13);
  }
}

TEST(LineEditor, KeysAmongTextLeaveTheTextAsTyped) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::string result;
    uint8_t endKey;
  };
  const Case kCases[] = {
      {"abc, Left, Right", {"a", "b", "c", "\x1b[D", "\x1b[C", "\r"}, "abc", 13},
      {"Delete and Home between letters", {"a", "\x1b[3~", "\x1b[1~", "b", "\r"}, "ab", 13},
      {"Escape as the pair 0, 27 ends the edit", {"a", "\0\x1b"s, "b"}, "a", 27},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit kit;
    kit.Type(c.keys);
    ShortText result = EditLine("", 1, 1, 20, 7, 0);
    EXPECT_EQ(std::string(result.View()), c.result);
    EXPECT_EQ(kit.SentAfterDrawing(Drawn("\x1b[1;1H", "").size()), c.result);
    EXPECT_EQ(DoorState.EditEndKey, c.endKey);
  }
}

// The field's two limits: the idle time counts from the first wait and again
// from every key taken, ignored keys too; the caller's time is a fixed
// moment. Either ends the field with nothing kept.
TEST(LineEditor, EndsWithNothingWhenIdleOrOutOfTime) {
  struct Case {
    const char* name;
    uint64_t idleLimitMs;
    uint64_t timeUpAtMs;
    std::vector<std::pair<uint64_t, std::string>> keys;  // when, what
    std::string result;
    EditEndCause cause;
    uint64_t endsAtMs;
  };
  const Case kCases[] = {
      {"idle with nothing typed", 5000, 0, {}, "", EditEndCause::kIdle, 5000},
      {"idle after typing", 5000, 0, {{1000, "a"}, {3000, "b"}}, "", EditEndCause::kIdle, 8000},
      {"an ignored key restarts the idle time",
       5000,
       0,
       {{4000, "a"}, {8000, "\x1b[D"}},
       "",
       EditEndCause::kIdle,
       13000},
      {"out of time while typing",
       5000,
       3000,
       {{1000, "a"}, {2500, "b"}},
       "",
       EditEndCause::kTimeUp,
       3000},
      {"idle before the time is up", 5000, 20000, {{1000, "a"}}, "", EditEndCause::kIdle, 6000},
      {"both at once: the time is up", 5000, 5000, {}, "", EditEndCause::kTimeUp, 5000},
      {"Enter within both",
       5000,
       20000,
       {{1000, "a"}, {5500, "\r"}},
       "a",
       EditEndCause::kKey,
       5500},
      {"no limits", 0, 0, {{100000, "a"}, {900000, "\r"}}, "a", EditEndCause::kKey, 900000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit kit;
    kit.wait.onWait = nullptr;  // the no-limits case waits past the watchdog
    DoorState.IdleLimitMs = c.idleLimitMs;
    DoorState.TimeUpAtMs = c.timeUpAtMs;
    for (const auto& [at, key] : c.keys) kit.line.Deliver(key, at);
    ShortText result = EditLine("", 1, 1, 20, 7, 0);
    EXPECT_EQ(std::string(result.View()), c.result);
    EXPECT_EQ(DoorState.EditEndedBy, c.cause);
    EXPECT_EQ(kit.clock.monotonicMs, c.endsAtMs);
    EXPECT_EQ(DoorState.EditEndKey, c.cause == EditEndCause::kKey ? 13 : 0);
  }
}

// The idle wait is one wait as long as the limit: no wake-ups before it.
TEST(LineEditor, IdleFieldWakesOnlyAtItsDeadline) {
  FakeKit kit;
  DoorState.IdleLimitMs = 300000;
  EditLine("", 1, 1, 20, 7, 0);
  EXPECT_EQ(kit.wait.maxMsAsked, std::vector<uint32_t>{300000});
  EXPECT_EQ(DoorState.EditEndedBy, EditEndCause::kIdle);
}

// No control byte is text: the ones a terminal acts on (SO switching to line
// drawing, BEL, FF, LF, VT) would act on every screen that later shows the
// entry, and 0x1A would end the entries file at it. Each is typed between two
// letters, which are kept.
TEST(LineEditor, ControlBytesAreNeitherStoredNorEchoed) {
  struct Case {
    const char* name;
    char byte;
  };
  const Case kCases[] = {
      {"a lone 0", '\0'}, {"1", '\x01'},    {"BEL", '\a'},  {"tab", '\t'},  {"LF", '\n'},
      {"VT", '\v'},       {"FF", '\f'},     {"SO", '\x0e'}, {"SI", '\x0f'}, {"DC1", '\x11'},
      {"DC3", '\x13'},    {"0x1A", '\x1a'}, {"FS", '\x1c'}, {"31", '\x1f'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit kit;
    kit.Type({"a", std::string(1, c.byte), "b", "\r"});
    ShortText result = EditLine("", 1, 1, 20, 7, 0);
    EXPECT_EQ(std::string(result.View()), "ab");
    EXPECT_EQ(kit.SentAfterDrawing(Drawn("\x1b[1;1H", "").size()), "ab");
    EXPECT_EQ(DoorState.EditEndKey, 13);
  }
}

}  // namespace
