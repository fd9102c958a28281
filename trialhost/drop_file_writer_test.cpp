// The trial host's drop files as the bridge reads them: each kind carries
// the node, the speed and the line of the call, whether the bridge tells
// the kind by the file's name or by its lines; and each has the length and
// the CR LF line ends of a board's, dated at the call.
#include "trialhost/drop_file_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bridge/drop_file.h"

namespace trialhost {
namespace {

using bridge::DropLine;
using platform::DropKind;

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back("(no CR LF) " + bytes.substr(at));
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

DropCall Call(DropKind kind, uint8_t node) {
  DropCall call;
  call.kind = kind;
  call.node = node;
  call.speed = 38400;
  call.handle = 3;
  call.callerFrom = "127.0.0.1";
  call.at.tm_year = 126;  // 2026
  call.at.tm_mon = 11;
  call.at.tm_mday = 24;
  call.at.tm_hour = 9;
  call.at.tm_min = 5;
  return call;
}

TEST(DropFileWriter, TheBridgeReadsTheCallFromEachKind) {
  struct Case {
    DropKind kind;
    uint8_t node;
    const char* name;
    std::size_t lines;
    DropLine line;
  };
  const Case kCases[] = {
      {DropKind::kDoor32, 1, "DOOR32.SYS", 11, DropLine::kTelnetHandle},
      {DropKind::kDoor32, 255, "DOOR32.SYS", 11, DropLine::kTelnetHandle},
      {DropKind::kDoorSys, 7, "DOOR.SYS", 52, DropLine::kComPort},
      {DropKind::kDorInfo, 1, "DORINFO1.DEF", 13, DropLine::kComPort},
      {DropKind::kDorInfo, 12, "DORINFO12.DEF", 13, DropLine::kComPort},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " node " + std::to_string(c.node));
    const DropCall call = Call(c.kind, c.node);
    const std::string bytes = DropFileBytes(call);
    EXPECT_EQ(DropFileName(c.kind, c.node), c.name);
    const std::vector<std::string> lines = LinesOf(bytes);
    EXPECT_EQ(lines.size(), c.lines) << bytes;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a line end inside " << line;
    }
    // By its name, as the trial host names it, and by its lines alone.
    for (const std::string& name : {std::string(c.name), std::string("dropfile")}) {
      SCOPED_TRACE(name);
      const bridge::DropParse parsed = bridge::ParseDropFile(bytes, name, std::nullopt);
      ASSERT_FALSE(parsed.failure.Failed()) << parsed.failure.message;
      EXPECT_EQ(parsed.drop.kind, c.kind);
      EXPECT_EQ(parsed.drop.speed, 38400u);
      EXPECT_EQ(parsed.drop.line, c.line);
      // An hour on the board, whatever unit the kind counts in.
      EXPECT_EQ(parsed.drop.timeLeftSeconds, 3600u);
      if (c.line == DropLine::kTelnetHandle) {
        EXPECT_EQ(parsed.drop.handle, 3u);
      } else {
        EXPECT_EQ(parsed.drop.comPort, 1u);
      }
      // A DORINFO file under another name is node 1, as the bridge says.
      if (c.kind != DropKind::kDorInfo || name == c.name) {
        EXPECT_EQ(parsed.drop.node, c.node);
      }
    }
  }
}

TEST(DropFileWriter, DoorSysIsDatedAtTheCallAndNamesWhereTheCallerIs) {
  const std::vector<std::string> lines = LinesOf(DropFileBytes(Call(DropKind::kDoorSys, 3)));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM1:");
  EXPECT_EQ(lines[10], "127.0.0.1") << "calling from";
  EXPECT_EQ(lines[13], "") << "no password is written out";
  EXPECT_EQ(lines[16], "12/24/26") << "the last call's date";
  EXPECT_EQ(lines[43], "09:05") << "the time of this call";
  EXPECT_EQ(LinesOf(DropFileBytes(Call(DropKind::kDorInfo, 3)))[8], "127.0.0.1");
}

}  // namespace
}  // namespace trialhost
