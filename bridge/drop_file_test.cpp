// The three drop files read into a DropFile: each kind under its own name and
// under another, CR LF and LF, blanks and a 0x1A marker, the kind forced, and
// every refusal with its exit code.
#include "bridge/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridge {
namespace {

// A DOOR32.SYS of the usual eleven lines.
std::string Door32(const std::string& type, const std::string& handle, const std::string& speed,
                   const std::string& node, const std::string& end = "\n") {
  return type + end + handle + end + speed + end + "Board 1.0" + end + "7" + end + "Jo Caller" +
         end + "Jo" + end + "10" + end + "60" + end + "1" + end + node + end;
}

// The first lines of a DOOR.SYS (it has 52; the bridge reads four).
std::string DoorSys(const std::string& port, const std::string& speed, const std::string& node,
                    const std::string& end = "\r\n") {
  return port + end + speed + end + "8" + end + node + end + "Y" + end + "Y" + end;
}

std::string DorInfo(const std::string& port, const std::string& speed,
                    const std::string& end = "\r\n") {
  return "The Board" + end + "SYS" + end + "OP" + end + port + end + speed + end + "0" + end +
         "JO" + end + "CALLER" + end + "Town" + end + "1" + end + "10" + end + "60" + end + "-1" +
         end;
}

std::string WithoutLastLineEnd(std::string bytes) {
  // Removes one byte, so the text must not be empty and must end in a plain LF for the whole line
  // end to go.
  bytes.pop_back();
  return bytes;
}

// Each row goes through ParseDropFile with its file name and forced kind, and must come out
// without a failure and with the expected fields.
TEST(DropFile, ReadsEachKind) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string fileName;
    // Empty lets the name, and after it the lines, decide the kind.
    std::optional<DropKind> forced;
    DropKind kind;
    DropLine line;
    uint32_t comPort;
    // Stays empty for DOOR.SYS and DORINFOn.DEF, which have no handle line, and for a DOOR32.SYS
    // handle that is not a number, which is no refusal.
    std::optional<uint32_t> handle;
    uint32_t speed;
    uint8_t node;
  };
  const Case kCases[] = {
      {"DOOR32.SYS telnet",
       Door32("2", "5", "38400", "4"),
       "DOOR32.SYS",
       {},
       DropKind::kDoor32,
       DropLine::kTelnetHandle,
       0,
       5,
       38400,
       4},
      {"DOOR32.SYS serial, CR LF, blanks, 0x1A",
       Door32("1 ", " 7", "115200\t", "12 ", "\r\n") + "\x1a" + "junk\n",
       "door32.sys",
       {},
       DropKind::kDoor32,
       DropLine::kSerialHandle,
       0,
       7,
       115200,
       12},
      {"DOOR32.SYS local with a handle that is no number",
       Door32("0", "-", "0", "1"),
       "DOOR32.SYS",
       {},
       DropKind::kDoor32,
       DropLine::kLocal,
       0,
       std::nullopt,
       0,
       1},
      {"DOOR32.SYS whose last line has no line end",
       WithoutLastLineEnd(Door32("2", "3", "0", "255")),
       "DOOR32.SYS",
       {},
       DropKind::kDoor32,
       DropLine::kTelnetHandle,
       0,
       3,
       0,
       255},
      {"DOOR.SYS on COM2",
       DoorSys("COM2:", "2400", "3"),
       "DOOR.SYS",
       {},
       DropKind::kDoorSys,
       DropLine::kComPort,
       2,
       std::nullopt,
       2400,
       3},
      {"DOOR.SYS local, LF",
       DoorSys("COM0:", "0", "1", "\n"),
       "door.sys",
       {},
       DropKind::kDoorSys,
       DropLine::kLocal,
       0,
       std::nullopt,
       0,
       1},
      {"DOOR.SYS with a speed past 32 bits",
       DoorSys("com1:", "99999999999", "2"),
       "DOOR.SYS",
       {},
       DropKind::kDoorSys,
       DropLine::kComPort,
       1,
       std::nullopt,
       UINT32_MAX,
       2},
      {"DORINFO1.DEF",
       DorInfo("COM1", "38400 BAUD,N,8,1"),
       "DORINFO1.DEF",
       {},
       DropKind::kDorInfo,
       DropLine::kComPort,
       1,
       std::nullopt,
       38400,
       1},
      {"DORINFO7.DEF local",
       DorInfo("COM0", "0 BAUD,N,8,1", "\n"),
       "dorinfo7.def",
       {},
       DropKind::kDorInfo,
       DropLine::kLocal,
       0,
       std::nullopt,
       0,
       7},
      {"DORINFO12.DEF, speed alone",
       DorInfo("COM3", "9600"),
       "DORINFO12.DEF",
       {},
       DropKind::kDorInfo,
       DropLine::kComPort,
       3,
       std::nullopt,
       9600,
       12},
      {"DORINFO.DEF is node 1",
       DorInfo("COM1", "2400,N,8,1"),
       "DORINFO.DEF",
       {},
       DropKind::kDorInfo,
       DropLine::kComPort,
       1,
       std::nullopt,
       2400,
       1},
      {"DOOR32.SYS lines under another name",
       Door32("2", "9", "0", "6"),
       "drop.txt",
       {},
       DropKind::kDoor32,
       DropLine::kTelnetHandle,
       0,
       9,
       0,
       6},
      {"DOOR.SYS lines under another name",
       DoorSys("COM1:", "14400", "8"),
       "call",
       {},
       DropKind::kDoorSys,
       DropLine::kComPort,
       1,
       std::nullopt,
       14400,
       8},
      {"DORINFO lines under another name are node 1",
       DorInfo("COM2", "1200 BAUD"),
       "info.def",
       {},
       DropKind::kDorInfo,
       DropLine::kComPort,
       2,
       std::nullopt,
       1200,
       1},
      {"--type wins over the name", DoorSys("COM1:", "2400", "5"), "DOOR32.SYS", DropKind::kDoorSys,
       DropKind::kDoorSys, DropLine::kComPort, 1, std::nullopt, 2400, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropParse parse = ParseDropFile(c.bytes, c.fileName, c.forced);
    // ASSERT leaves the whole test at the first refused row, because the fields of a refused file
    // mean nothing.
    ASSERT_FALSE(parse.failure.Failed()) << parse.failure.message;
    EXPECT_EQ(parse.drop.kind, c.kind);
    EXPECT_EQ(parse.drop.line, c.line);
    EXPECT_EQ(parse.drop.comPort, c.comPort);
    EXPECT_EQ(parse.drop.handle, c.handle);
    EXPECT_EQ(parse.drop.speed, c.speed);
    EXPECT_EQ(parse.drop.node, c.node);
  }
}

// Lines of a drop file joined with the line end; line n holds lines[n - 1].
std::string Numbered(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string bytes;
  // The last line gets its end too, and an empty string becomes an empty line instead of a missing
  // one, so the lines after it keep their numbers.
  for (const std::string& line : lines) bytes += line + end;
  return bytes;
}

// A DOOR.SYS of 36 lines with the real name on line 10 and the alias on 36.
std::string DoorSysNamed(const std::string& real, const std::string& alias) {
  // The four lines the parser insists on for a DOOR.SYS: port, speed, an unread one and the node.
  std::vector<std::string> lines = {"COM1:", "2400", "8", "3"};
  lines.resize(36, "x");
  lines[9] = real;
  lines[35] = alias;
  return Numbered(lines);
}

TEST(DropFile, ReadsTheCallersName) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string fileName;
    std::string caller;
  };
  // An empty alias and a missing line are handled alike, as LineOf gives "" for both: the real
  // name is tried next, and a file of six lines ends with no name at all. " Handle " loses its
  // blanks when the lines are split. JO without a last name must not get a trailing blank, since
  // the blank is added only between two names that are both there.
  const Case kCases[] = {
      {"DOOR32.SYS: the alias of line 7", Door32("2", "5", "38400", "4"), "DOOR32.SYS", "Jo"},
      {"DOOR32.SYS: no alias, the real name of line 6",
       Numbered({"2", "5", "38400", "Board", "7", "Jo Caller", "", "10", "60", "1", "4"}),
       "DOOR32.SYS", "Jo Caller"},
      {"DOOR.SYS: the alias of line 36", DoorSysNamed("Real Name", " Handle "), "DOOR.SYS",
       "Handle"},
      {"DOOR.SYS: no alias, the real name of line 10", DoorSysNamed("Real Name", ""), "DOOR.SYS",
       "Real Name"},
      {"DOOR.SYS too short for a name", DoorSys("COM2:", "2400", "3"), "DOOR.SYS", ""},
      {"DORINFOn.DEF: first and last name", DorInfo("COM1", "38400 BAUD,N,8,1"), "DORINFO1.DEF",
       "JO CALLER"},
      {"DORINFOn.DEF: no last name",
       Numbered({"B", "S", "O", "COM1", "2400 BAUD", "0", "JO", "", "Town"}), "DORINFO2.DEF", "JO"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DropParse parse = ParseDropFile(c.bytes, c.fileName, std::nullopt);
    ASSERT_FALSE(parse.failure.Failed()) << parse.failure.message;
    EXPECT_EQ(parse.drop.caller, c.caller);
  }
}

// DOOR32.SYS line 9 in minutes, DOOR.SYS line 18 in seconds, DORINFOn.DEF
// line 12 in minutes; a file without a usable one is still read.
TEST(DropFile, ReadsTheCallersTimeLeft) {
  // A DOOR.SYS to its 18th line.
  auto doorSysTo18 = [](const std::string& secondsLeft) {
    std::string bytes = DoorSys("COM1:", "38400", "2");
    for (int line = 7; line < 18; ++line) bytes += "x\r\n";
    return bytes + secondsLeft + "\r\n";
  };
  auto door32With = [](const std::string& minutesLeft) {
    std::string bytes = Door32("2", "5", "38400", "4");
    const std::size_t line9 = bytes.find("60\n");
    return bytes.replace(line9, 2, minutesLeft);
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string fileName;
    uint32_t timeLeftSeconds;
  };
  const Case kCases[] = {
      {"DOOR32.SYS minutes", Door32("2", "5", "38400", "4"), "DOOR32.SYS", 3600},
      {"DOOR32.SYS no time left", door32With("0"), "DOOR32.SYS", 0},
      {"DOOR32.SYS negative", door32With("-5"), "DOOR32.SYS", 0},
      {"DOOR32.SYS not a number", door32With("lots"), "DOOR32.SYS", 0},
      {"DOOR32.SYS beyond what the door reads", door32With("99999999"), "DOOR32.SYS", 2147483647},
      {"DOOR.SYS seconds", doorSysTo18("5400"), "DOOR.SYS", 5400},
      {"DOOR.SYS too short for it", DoorSys("COM1:", "38400", "2"), "DOOR.SYS", 0},
      {"DORINFOn.DEF minutes", DorInfo("COM1", "38400 BAUD,N,8,1"), "DORINFO1.DEF", 3600},
      {"DORINFOn.DEF too short for it", "The Board\r\nSYS\r\nOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n",
       "DORINFO1.DEF", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropParse parse = ParseDropFile(c.bytes, c.fileName, std::nullopt);
    ASSERT_FALSE(parse.failure.Failed()) << parse.failure.message;
    EXPECT_EQ(parse.drop.timeLeftSeconds, c.timeLeftSeconds);
  }
}

// The parser reports the first thing wrong, in the order kind, number of lines, line type or port,
// speed, node, so each row is sound up to the fault it is about.
TEST(DropFile, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string fileName;
    std::optional<DropKind> forced;
    ExitCode exitCode;
    std::string message;  // a part of it
  };
  const Case kCases[] = {
      {"empty DOOR32.SYS", "", "DOOR32.SYS", {}, ExitCode::kTooFewLines, "DOOR32.SYS has 0 lines"},
      {"DOOR32.SYS without its node line",
       Door32("2", "5", "0", "4").substr(0, 39),
       "DOOR32.SYS",
       {},
       ExitCode::kTooFewLines,
       "up to line 11"},
      {"a 0x1A before the node",
       "2\n5\n0\n\x1a" + Door32("2", "5", "0", "4"),
       "DOOR32.SYS",
       {},
       ExitCode::kTooFewLines,
       "has 3 lines"},
      {"DOOR.SYS of three lines",
       "COM1:\r\n2400\r\n8\r\n",
       "DOOR.SYS",
       {},
       ExitCode::kTooFewLines,
       "DOOR.SYS has 3 lines; the bridge reads up to line 4"},
      {"DORINFO1.DEF of four lines",
       "B\nS\nO\nCOM1\n",
       "DORINFO1.DEF",
       {},
       ExitCode::kTooFewLines,
       "up to line 5"},
      {"a node that is no number",
       Door32("2", "5", "0", "four"),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       "line 11, the node, is not a number: \"four\""},
      {"node 0",
       DoorSys("COM1:", "2400", "0"),
       "DOOR.SYS",
       {},
       ExitCode::kBadValue,
       "must be 1 to 255"},
      {"node 256",
       Door32("2", "5", "0", "256"),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       "must be 1 to 255, not \"256\""},
      {"a negative node",
       DoorSys("COM1:", "2400", "-1"),
       "DOOR.SYS",
       {},
       ExitCode::kBadValue,
       "not a number"},
      {"node 0 in the name",
       DorInfo("COM1", "2400 BAUD"),
       "DORINFO0.DEF",
       {},
       ExitCode::kBadValue,
       "must be 1 to 255"},
      {"a node in the name that is no number",
       DorInfo("COM1", "2400 BAUD"),
       "DORINFOA.DEF",
       {},
       ExitCode::kBadValue,
       "the node in the name \"DORINFOA.DEF\" is not a number"},
      {"a speed that is no number",
       DoorSys("COM1:", "fast", "1"),
       "DOOR.SYS",
       {},
       ExitCode::kBadValue,
       "line 2, the speed, is not a number"},
      {"a DORINFO speed that is no number",
       DorInfo("COM1", "BAUD 2400"),
       "DORINFO1.DEF",
       {},
       ExitCode::kBadValue,
       "line 5, the speed"},
      {"an empty speed",
       Door32("2", "5", "", "1"),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       "line 3, the speed"},
      {"a port that is no COMn",
       DoorSys("LPT1:", "2400", "1"),
       "DOOR.SYS",
       {},
       ExitCode::kBadValue,
       "line 1, the port, must be COM1 to COM255"},
      {"COM256",
       DorInfo("COM256", "2400 BAUD"),
       "DORINFO1.DEF",
       {},
       ExitCode::kBadValue,
       "line 4, the port"},
      {"line type 3",
       Door32("3", "5", "0", "1"),
       "DOOR32.SYS",
       {},
       ExitCode::kUnknownType,
       "line 1, the line type, must be 0 (local), 1 (serial) or 2 (telnet), not \"3\""},
      {"a line type that is no number",
       Door32("telnet", "5", "0", "1"),
       "DOOR32.SYS",
       {},
       ExitCode::kUnknownType,
       "the line type"},
      {"a file of no kind",
       "hello\nworld\n",
       "drop.txt",
       {},
       ExitCode::kUnknownType,
       "cannot tell what kind of drop file \"drop.txt\" is"},
      {"a file that looks like two kinds",
       DorInfo("COM1", "2400").replace(0, 9, "42"),
       "x",
       {},
       ExitCode::kUnknownType,
       "give --type"},
      {"bytes that cannot be shown are escaped",
       Door32("2", "5", "0", "\x1b[2J\xff"),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       "not a number: \"\\x1b[2J\\xff\""},
      // A link to another file: of its line only the first 20 bytes.
      {"a line of another file is quoted no further than 20 bytes",
       "root:$6$saltsalt$secretsecretsecret:19000:0:99999:7:::\n" + Door32("2", "5", "0", "1"),
       "DOOR32.SYS",
       {},
       ExitCode::kUnknownType,
       "not \"root:$6$saltsalt$sec...\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropParse parse = ParseDropFile(c.bytes, c.fileName, c.forced);
    // The code is compared exactly and the message only in part; the drop is left alone, as it
    // means nothing after a failure.
    EXPECT_EQ(parse.failure.code, c.exitCode) << parse.failure.message;
    EXPECT_NE(parse.failure.message.find(c.message), std::string::npos) << parse.failure.message;
  }
}

// Runs each text through both lookups, to show that file names and type names are separate sets:
// no row is expected to give a kind by both.
TEST(DropFile, KindsByNameAndByType) {
  struct Case {
    const char* text;
    std::optional<DropKind> byName;
    std::optional<DropKind> byType;
  };
  // File names match in any case but only as a whole, so a trailing .bak gives no kind, and
  // between DORINFO and .DEF only digits or nothing will do. Type names are expected in small
  // letters: "door32" is one, "DOOR32" is not.
  const Case kCases[] = {
      {"DOOR32.SYS", DropKind::kDoor32, {}},
      {"Door.Sys", DropKind::kDoorSys, {}},
      {"DORINFO2.DEF", DropKind::kDorInfo, {}},
      {"dorinfo.def", DropKind::kDorInfo, {}},
      {"DORINFOX.DEF", {}, {}},
      {"DOOR32.SYS.bak", {}, {}},
      {"door32", {}, DropKind::kDoor32},
      {"doorsys", {}, DropKind::kDoorSys},
      {"dorinfo", {}, DropKind::kDorInfo},
      {"DOOR32", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(KindFromName(c.text), c.byName);
    EXPECT_EQ(KindFromTypeName(c.text), c.byType);
  }
}

}  // namespace
}  // namespace bridge
