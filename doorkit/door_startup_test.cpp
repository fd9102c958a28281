// Tests of the door's start-up on the fake platform, the host files on its
// in-memory disk: the usage test, where CONFIG.RA and EXITINFO.BBS are
// looked for, every way the start-up ends with its exact message and exit
// code, the order of the port and the host files, and what DoorState holds.
#include "doorkit/door_startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/io_error.h"
#include "doorkit/door_state.h"
#include "testing/command_line.h"
#include "testing/door_screen_bytes.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"
#include "testing/kit_fixtures.h"

namespace {

using e2e::kConfigFailed;
using e2e::kExitInfoFailed;
using e2e::kFossilFailed;
using e2e::kUsage;
using kit_test::Pattern;

// The connect speed 9600 as the host writes it, low byte first.
std::string ExitInfo(std::size_t size = kExitInfoRecordSize, std::string first = "\x80\x25") {
  // The size is kept whatever the lead bytes are: both the replaced range and the replacement are
  // cut to it, so a size below two cannot make the file longer. The default bytes give 0x80 + 0x25
  // * 256 = 128 + 9472 = 9600.
  std::string bytes = Pattern(size);
  bytes.replace(0, std::min(first.size(), size), first.substr(0, size));
  return bytes;
}

// A host directory with both files in order, RA pointing at it, and a node
// directory with EXITINFO.BBS; each test spoils one thing.
struct DoorStartupTest : ::testing::Test {
  // Put takes names relative to the working directory, while RA and the node directory are
  // absolute, so a test may move the working directory later and CONFIG.RA is still found. RA has
  // no closing separator here, which leaves it to DoorStartup to add one.
  DoorStartupTest() {
    dir.workingDirectory = kBoard;
    dir.Put("bbs/CONFIG.RA", Pattern(kConfigRecordSize));
    dir.Put("node5/EXITINFO.BBS", ExitInfo());
    kit.environment.values["RA"] = raDir;
  }

  // What a new run starts with; a run ended by a failure leaves it pending.
  void Reset() {
    // The loops put their host files, faults and driver answer in place before they call this, so
    // it must leave those alone. It clears what a run leaves behind: the records, the screen
    // output, the opened names, the driver trace and the port last initialised.
    records_test::FreshKitRecords::Reset();
    OpenConsole(platform::kStandardOutput);
    kit.files.output.clear();
    kit.files.openedNames.clear();
    kit.trace.Clear();
    kit.line.initialisedPort.reset();
  }
  // Gives nullopt when DoorStartup returns, which is its only sign of success, and the exit code
  // when the run was ended inside it. An exit code of 0 is therefore an ended run, not a good
  // start.
  std::optional<int> Start(const std::string& commandLine) {
    platform::SetCommandLineText(commandLine);
    return platform::RunToEnd(DoorStartup);
  }
  // The usual command line of a host: node 5 on COM2 with its node directory.
  std::optional<int> StartNode5() { return Start("5 2 " + nodeDir + " " + kBoard + "/"); }
  // Compares the whole name as DoorStartup built it, separators included. A name counts as asked
  // for even when the open failed, which lets the failure cases tell a file that was refused from
  // one never reached.
  bool Asked(const std::string& name) const {
    const auto& names = kit.files.openedNames;
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // The board's directory, where Put and Remove take their names.
  const std::string kBoard = "/board";
  kit_test::FreshKit kit;
  platform::MemoryFiles& dir = kit.disk;
  // Built from kBoard, as is nodeDir, so both must stay declared below it: members are initialised
  // in the order of their declaration.
  std::string raDir = kBoard + "/bbs";
  std::string nodeDir = kBoard + "/node5/";
};

TEST_F(DoorStartupTest, HostsCommandLineStartsARemoteCallQuietly) {
  EXPECT_EQ(StartNode5(), std::nullopt);
  EXPECT_EQ(DoorState.NodeNumber, 5);
  // Parameter 2 was 2 and the driver counts from 0.
  EXPECT_EQ(DoorState.ComPort, 1);
  EXPECT_EQ(DoorState.ParseCode, 0);
  EXPECT_EQ(DoorState.RaDir.View(), raDir + "\\");
  EXPECT_EQ(DoorState.ExitInfoDir.View(), nodeDir);
  EXPECT_EQ(DoorState.ConnectSpeed, 9600);
  EXPECT_FALSE(DoorState.LocalMode);
  EXPECT_EQ(kit.keyboard.endOfInputEndsRun, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DoorState.ConfigRecord), kConfigRecordSize),
            Pattern(kConfigRecordSize));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DoorState.ExitInfoRecord), kExitInfoRecordSize),
            ExitInfo());
  // The order matters as well as the names: the configuration is opened before the call's record.
  // The backslash in the first name is the one DoorStartup appended to RA.
  EXPECT_EQ(kit.files.openedNames,
            (std::vector<std::string>{raDir + "\\CONFIG.RA", nodeDir + "EXITINFO.BBS"}));
  EXPECT_EQ(kit.line.initialisedPort, 1);
  // Nothing on either screen, nothing to the caller, no other request.
  EXPECT_EQ(kit.files.output, "");
  EXPECT_EQ(kit.files.errors, "");
  EXPECT_EQ(kit.line.sent, "");
  // The connect speed is also noted at the line after this request, but that leaves no entry in
  // the trace.
  EXPECT_EQ(kit.trace.Joined(), "init");
  EXPECT_FALSE(DoorState.ConfigFile.open);
  EXPECT_FALSE(DoorState.ExitInfoFile.open);
}

TEST_F(DoorStartupTest, BadCommandLinesGetTheUsageTextAndTouchNothing) {
  // Only the port's conversion error is tested; a node number is refused by its value alone. So
  // "abc" and "x5" fail because they give 0, and "256" fails because its low byte is 0. A lone "5"
  // fails on the missing port, whose conversion reports an error position.
  const char* kCases[] = {"", "   ", "5", "5 x", "5 2x", "0 2", "abc 2", "256 2", "x5 2"};
  for (const char* commandLine : kCases) {
    SCOPED_TRACE(commandLine);
    Reset();
    EXPECT_EQ(Start(commandLine), 0);
    EXPECT_EQ(kit.files.output, kUsage);
    // The usage test comes before the first open and before the port is initialised, so both lists
    // stay empty.
    EXPECT_TRUE(kit.files.openedNames.empty());
    EXPECT_EQ(kit.trace.Joined(), "");
  }
}

TEST_F(DoorStartupTest, NumbersAreTakenInTheirLowBits) {
  struct Case {
    std::string node;
    std::string port;
    uint8_t nodeNumber;
    uint16_t askedPort;
  };
  // The node keeps its low 8 bits and the port its low 16, and then the port is lowered by one.
  // Node 257 is 0x101 and gives 1; port 65537 is 0x10001, gives 1 and is asked for as 0; port -1
  // becomes 65535 and is asked for as 65534. A $ marks hexadecimal, so $10 is 16 and is asked for
  // as 15.
  const Case kCases[] = {
      {"-1", "2", 255, 1},  {"257", "2", 1, 1},      {"5", "0", 5, 65535}, {"5", "1", 5, 0},
      {"5", "65537", 5, 0}, {"$FF", "$10", 255, 15}, {"  7", "3", 7, 2},   {"5", "-1", 5, 65534},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.node + " " + c.port);
    Reset();
    EXPECT_EQ(Start(c.node + " " + c.port + " " + nodeDir), std::nullopt) << kit.files.output;
    EXPECT_EQ(DoorState.NodeNumber, c.nodeNumber);
    EXPECT_EQ(DoorState.ComPort, c.askedPort);
    // The driver must see the lowered number, which holds only while DoorStartup takes off the one
    // before it opens the port.
    EXPECT_EQ(kit.line.initialisedPort, c.askedPort);
  }
}

TEST_F(DoorStartupTest, ConfigIsLookedForThroughRa) {
  std::string back = raDir;
  std::replace(back.begin(), back.end(), '/', '\\');
  struct Case {
    const char* name;
    std::optional<std::string> ra;
    std::string opened;
  };
  // Only a closing backslash counts as a separator. RA ending in a slash still gets a backslash,
  // giving "/board/bbs/\CONFIG.RA", and an empty or unset RA becomes a lone backslash.
  const Case kCases[] = {
      {"unset: the root", std::nullopt, "\\CONFIG.RA"},
      {"empty: the root", "", "\\CONFIG.RA"},
      {"slashes, no closing one", raDir, raDir + "\\CONFIG.RA"},
      {"slashes, closing slash", raDir + "/", raDir + "/\\CONFIG.RA"},
      {"backslashes, no closing one", back, back + "\\CONFIG.RA"},
      {"backslashes, closing one", back + "\\", back + "\\CONFIG.RA"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    if (c.ra) {
      kit.environment.values["RA"] = *c.ra;
    } else {
      // The value set by the fixture or by an earlier case would otherwise still be there.
      kit.environment.values.erase("RA");
    }
    std::optional<int> ended = Start("5 2 " + nodeDir);
    // Stops the test before the index below could reach into an empty list.
    ASSERT_FALSE(kit.files.openedNames.empty());
    EXPECT_EQ(kit.files.openedNames[0], c.opened);
    EXPECT_TRUE(DoorState.RaDir.View().ends_with('\\'));
    // Every form that names the host directory finds its CONFIG.RA.
    if (c.opened.starts_with(kBoard) || c.opened.starts_with(back)) {
      // The two root cases are left out: the fixture puts no CONFIG.RA there, and the name asked
      // for is all they check.
      EXPECT_EQ(ended, std::nullopt) << kit.files.output;
    }
  }
}

TEST_F(DoorStartupTest, ExitInfoIsLookedForRightBehindParameterThree) {
  std::string back = nodeDir;
  std::replace(back.begin(), back.end(), '/', '\\');
  std::string bare = kBoard + "/node5";
  // Without a closing separator the directory and the file name run together as
  // "/board/node5EXITINFO.BBS", a file in the board's directory. It is put there so that this case
  // too can start successfully.
  dir.Put("node5EXITINFO.BBS", ExitInfo());
  struct Case {
    const char* name;
    std::string parameter;
    std::string opened;
  };
  const Case kCases[] = {
      {"closing slash", nodeDir, nodeDir + "EXITINFO.BBS"},
      {"backslashes", back, back + "EXITINFO.BBS"},
      {"no closing separator", bare, bare + "EXITINFO.BBS"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    EXPECT_EQ(Start("5 2 " + c.parameter), std::nullopt) << kit.files.output;
    // The last name opened is the call's record, since CONFIG.RA is opened first.
    EXPECT_EQ(kit.files.openedNames.back(), c.opened);
    EXPECT_EQ(DoorState.ExitInfoDir.View(), c.parameter);
  }
}

TEST_F(DoorStartupTest, WithoutParameterThreeExitInfoIsInTheCurrentDirectory) {
  // A name without a directory is looked up here. RA is absolute, so the move does not affect
  // CONFIG.RA.
  dir.workingDirectory = nodeDir;
  std::optional<int> ended = Start("5 2");
  EXPECT_EQ(ended, std::nullopt) << kit.files.output;
  EXPECT_EQ(kit.files.openedNames.back(), "EXITINFO.BBS");
}

TEST_F(DoorStartupTest, HostFileNamesCountUpToTheirSeventyNinthCharacter) {
  // Parameter 3 so long that "EXITINFO.BBS" lies behind character 79: the
  // file opened is the one the first 79 characters name.
  std::string prefix = kBoard + "/";
  // The prefix "/board/" has 7 characters, so 72 follow to make 79. The three y's on the command
  // line and the appended file name all lie behind that limit and must not show in the name
  // opened.
  std::string kept = std::string(79 - prefix.size(), 'x');
  // Two zero bytes make this a local call, while the record in node5 holds 9600, so LocalMode at
  // the end shows which file was really read.
  dir.Put(kept, ExitInfo(kExitInfoRecordSize, std::string(2, '\0')));
  EXPECT_EQ(Start("5 2 " + prefix + kept + "yyy"), std::nullopt) << kit.files.output;
  EXPECT_EQ(kit.files.openedNames.back(), prefix + kept);
  EXPECT_TRUE(DoorState.LocalMode);
}

TEST_F(DoorStartupTest, FirstWordOfExitInfoIsTheConnectSpeedLowByteFirst) {
  struct Case {
    std::string first;
    uint16_t speed;
    bool local;
  };
  // The explicit length of 2 is needed because a zero byte would otherwise end the literal early.
  // Bytes 0 and 1 give 0 + 1 * 256 = 256; read the other way round they would give 1. Only a speed
  // of exactly 0 makes the call local.
  const Case kCases[] = {
      {std::string("\0\0", 2), 0, true},
      {std::string("\1\0", 2), 1, false},
      {std::string("\0\1", 2), 256, false},
      {"\xff\xff", 65535, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.speed);
    dir.Put("node5/EXITINFO.BBS", ExitInfo(kExitInfoRecordSize, c.first));
    Reset();
    ASSERT_EQ(StartNode5(), std::nullopt);
    EXPECT_EQ(DoorState.ConnectSpeed, c.speed);
    EXPECT_EQ(DoorState.LocalMode, c.local);
    // The end of the keyboard's input may end the run only in a local call; in a remote one the
    // caller can still type.
    EXPECT_EQ(kit.keyboard.endOfInputEndsRun, c.local);
  }
}

TEST_F(DoorStartupTest, HostFileSizes) {
  struct Case {
    const char* name;
    std::string config;
    std::string exitInfo;
    std::optional<int> ended;
  };
  // A record must be there in full, so one byte too few or an empty file ends the run with 100,
  // whichever host file it is. A longer file is accepted and its surplus ignored.
  const Case kCases[] = {
      {"config one short", Pattern(kConfigRecordSize - 1), ExitInfo(), 100},
      {"config empty", "", ExitInfo(), 100},
      {"config one long", Pattern(kConfigRecordSize + 1), ExitInfo(), std::nullopt},
      {"exit info one short", Pattern(kConfigRecordSize), ExitInfo(kExitInfoRecordSize - 1), 100},
      {"exit info one long", Pattern(kConfigRecordSize), ExitInfo(kExitInfoRecordSize + 1),
       std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dir.Put("bbs/CONFIG.RA", c.config);
    dir.Put("node5/EXITINFO.BBS", c.exitInfo);
    Reset();
    EXPECT_EQ(StartNode5(), c.ended);
    if (c.ended) {
      // Only the start of the report is compared, so the text behind the file name may change with
      // the source.
      EXPECT_TRUE(kit.files.output.starts_with("Runtime error 100 at door_startup.cpp:"))
          << kit.files.output;
      EXPECT_TRUE(kit.files.output.ends_with("\r\n"));
    } else {
      EXPECT_EQ(kit.files.output, "");
      // Only the first record's bytes are taken.
      EXPECT_EQ(DoorState.ConfigRecord[kConfigRecordSize - 1],
                static_cast<uint8_t>(Pattern(kConfigRecordSize).back()));
    }
  }
}

TEST_F(DoorStartupTest, HostFileAndDriverFailuresEndTheRunInOrder) {
  struct Case {
    const char* name;
    const char* removed = "";  // deleted before the start
    const char* refused = "";  // opens of names holding this are refused ...
    uint16_t refusedCode = 0;  // ... with this code
    uint16_t readCode = 0;     // every disk read is refused with this code
    uint16_t fossilAnswer = 0x1954;
    int exitCode = 0;
    std::string output;      // exact, or the report's start when it ends in ':'
    const char* trace = "";  // the driver requests made
    bool exitInfoAsked = false;
  };
  // Fields left out keep their defaults: exit code 0, the right driver answer and no driver
  // request. The cases follow the order of the start-up, so trace and exitInfoAsked show how far
  // each run came: a failed configuration never reaches the driver, and a wrong driver answer
  // never reaches EXITINFO.BBS. A failed open ends with 0 and a message, a refused read with its
  // own code.
  const Case kCases[] = {
      {.name = "config missing", .removed = "bbs/CONFIG.RA", .output = kConfigFailed},
      {.name = "config directory missing", .removed = "bbs", .output = kConfigFailed},
      {.name = "config read-only",
       .refused = "CONFIG.RA",
       .refusedCode = 5,
       .output = kConfigFailed},
      {.name = "config held by another program",
       .refused = "CONFIG.RA",
       .refusedCode = 32,
       .output = kConfigFailed},
      {.name = "config read refused",
       .readCode = 162,
       .exitCode = 162,
       .output = "Runtime error 162 at door_startup.cpp:"},
      {.name = "no driver", .fossilAnswer = 0, .output = kFossilFailed, .trace = "init"},
      {.name = "driver answer one off",
       .fossilAnswer = 0x1955,
       .output = kFossilFailed,
       .trace = "init"},
      {.name = "driver answer swapped",
       .fossilAnswer = 0x5419,
       .output = kFossilFailed,
       .trace = "init"},
      {.name = "exit info missing",
       .removed = "node5/EXITINFO.BBS",
       .output = kExitInfoFailed,
       .trace = "init",
       .exitInfoAsked = true},
      {.name = "exit info directory missing",
       .removed = "node5",
       .output = kExitInfoFailed,
       .trace = "init",
       .exitInfoAsked = true},
      {.name = "exit info read-only",
       .refused = "EXITINFO.BBS",
       .refusedCode = 5,
       .output = kExitInfoFailed,
       .trace = "init",
       .exitInfoAsked = true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both files are put back each time, because an earlier case may have removed one or its whole
    // directory.
    dir.Put("bbs/CONFIG.RA", Pattern(kConfigRecordSize));
    dir.Put("node5/EXITINFO.BBS", ExitInfo());
    if (*c.removed) dir.Remove(c.removed);
    // Faults would otherwise add up from case to case and a later run would end on an earlier
    // case's refusal.
    kit.files.faults.clear();
    if (c.refusedCode != 0)
      kit.files.faults.push_back({platform::FileCall::kOpen, c.refused, 0, c.refusedCode});
    if (c.readCode != 0) kit.files.faults.push_back({platform::FileCall::kRead, "", 0, c.readCode});
    // Set in every case, so the right answer returns after the cases that give a wrong one.
    kit.line.initialiseAnswer = c.fossilAnswer;
    Reset();
    EXPECT_EQ(StartNode5(), c.exitCode);
    // The colon marks a report whose remainder is not fixed; the start-up's own messages are
    // compared in full.
    if (c.output.ends_with(':')) {
      EXPECT_TRUE(kit.files.output.starts_with(c.output)) << kit.files.output;
      EXPECT_TRUE(kit.files.output.ends_with("\r\n"));
    } else {
      EXPECT_EQ(kit.files.output, c.output);
    }
    // An empty trace proves that the run ended before the port was touched, and a lone "init" that
    // nothing more was asked of the driver after the failure.
    EXPECT_EQ(kit.trace.Joined(), c.trace);
    EXPECT_EQ(Asked(nodeDir + "EXITINFO.BBS"), c.exitInfoAsked);
    // Only the local screen hears of it, and no ending releases the port.
    EXPECT_EQ(kit.line.sent, "");
    EXPECT_EQ(kit.files.errors, "");
    EXPECT_FALSE(kit.line.deinitialised);
  }
}

}  // namespace
