// From a drop file and the handover options to what the door gets: the
// EXITINFO.BBS speed word, the node, the port and its FOSSIL_COM value, or
// the exit code of a refusal. The caller's handle is probed by a stand-in:
// descriptors 3 to 5 are sockets, 6 is a terminal, every other is closed.
#include "bridge/call_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/line/line_choice.h"

namespace bridge {
namespace {

// A plain function, because HandleProbe is a function pointer and can carry no state. A case
// therefore picks its outcome by the handle number it writes: 3 passes as a socket but fails as a
// serial line, 6 passes as a serial line, and 0, 7, 8 or 9 is refused as not open, whatever
// descriptors the test process really has.
HandleKind StandInProbe(int descriptor) {
  if (descriptor >= 3 && descriptor <= 5) return HandleKind::kOther;
  return descriptor == 6 ? HandleKind::kTerminal : HandleKind::kNotOpen;
}

std::string Door32(int type, const std::string& handle, const std::string& speed,
                   const std::string& node, const std::string& end) {
  std::string bytes = std::to_string(type) + end + handle + end + speed + end;
  for (const char* line : {"Board", "1", "Jo", "Jo", "10", "60", "1"}) bytes += line + end;
  return bytes + node + end;
}

std::string DoorSys(const std::string& port, const std::string& speed, const std::string& node,
                    const std::string& end) {
  return port + end + speed + end + "8" + end + node + end + "Y" + end;
}

std::string DorInfo(const std::string& port, const std::string& speed, const std::string& end) {
  return "Board" + end + "SYS" + end + "OP" + end + port + end + speed + end + "0" + end;
}

// Both line ends run through the same builders, so a parser that left a CR on a value would fail
// the CRLF rows.
const std::string LF = "\n";
const std::string CRLF = "\r\n";

// The other options keep their defaults. Raw and Serial below do not set the handover either, and
// their cases expect the line to come from the drop file.
BridgeOptions Handing(Handover handover) {
  BridgeOptions o;
  o.handover = handover;
  return o;
}
BridgeOptions OnHandle(int handle, bool raw = false) {
  BridgeOptions o = Handing(Handover::kHandle);
  o.handle = handle;
  o.raw = raw;
  return o;
}
BridgeOptions Raw() {
  BridgeOptions o;
  o.raw = true;
  return o;
}
BridgeOptions Serial(const std::string& device) {
  BridgeOptions o;
  o.serialDevice = device;
  return o;
}
BridgeOptions ConnectingTo(const std::string& target) {
  BridgeOptions o = Handing(Handover::kConnect);
  o.connect = target;
  return o;
}

// Runs parser and planner together, from the file's bytes to the plan, so that a row shows what a
// board's file leads to. A row either reaches the door, and all its expected values are checked,
// or is refused, and its exit code is checked along with there being some message.
TEST(CallPlan, DropFilesToTheDoor) {
  struct Case {
    const char* name;
    std::string bytes;
    // The name matters as well as the bytes: it tells the parser the kind of file, and a DORINFO
    // name also holds the node.
    std::string fileName;
    BridgeOptions options;
    ExitCode exitCode;  // kDone: the door starts with the rest
    // A remote speed of 0 becomes 38400, and 65536 or 115200 is held at 65535, since a plain cast
    // to 16 bits would turn 65536 into 0, a local call. A local call is 0 even when its file says
    // 115200. The handover can overrule the file: --stdio makes a remote file local, while
    // --handle and --connect make a local one remote.
    uint16_t speedWord;
    uint8_t node;
    // The COM number when the file names one above 0, otherwise 1: COM2 gives port 2, while COM0
    // and the DOOR32.SYS rows give 1.
    uint32_t port;
    // A socket handle 4 becomes "telnet:4", or "fd:4" with --raw; a serial handle 6 is "fd:6".
    // COM2 without a device becomes /dev/ttyS1, one lower, because the system counts its ports
    // from 0.
    std::string line;
  };
  // Some rows depend on the order of the checks. The handle "x" is no error under --handle,
  // because PlanCall does not look at the file's handle then. 4294967295 fits 32 bits but is past
  // INT_MAX, so it is a bad value before any probe. With --raw, serial handle 6 passes its probe
  // and is refused afterwards as a usage error. The cut DOOR32.SYS keeps 20 bytes, which is
  // exactly seven of its eleven lines.
  const Case kCases[] = {
      // DOOR32.SYS, each line type and the speeds that matter.
      {"DOOR32 telnet 38400",
       Door32(2, "3", "38400", "4", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       38400,
       4,
       1,
       "telnet:3"},
      {"DOOR32 telnet 2400, CR LF",
       Door32(2, "5", "2400", "9", CRLF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       2400,
       9,
       1,
       "telnet:5"},
      {"DOOR32 telnet 0 gets the stand-in",
       Door32(2, "3", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       kStandInSpeed,
       1,
       1,
       "telnet:3"},
      {"DOOR32 telnet 65535",
       Door32(2, "3", "65535", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       65535,
       1,
       1,
       "telnet:3"},
      {"DOOR32 telnet 115200 is 65535",
       Door32(2, "3", "115200", "1", CRLF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       65535,
       1,
       1,
       "telnet:3"},
      {"DOOR32 telnet 65536 is 65535",
       Door32(2, "3", "65536", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       65535,
       1,
       1,
       "telnet:3"},
      {"DOOR32 telnet, --raw", Door32(2, "4", "2400", "2", LF), "DOOR32.SYS", Raw(),
       ExitCode::kDone, 2400, 2, 1, "fd:4"},
      {"DOOR32 serial",
       Door32(1, "6", "2400", "3", CRLF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       2400,
       3,
       1,
       "fd:6"},
      {"DOOR32 serial at 0 gets the stand-in",
       Door32(1, "6", "0", "3", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       kStandInSpeed,
       3,
       1,
       "fd:6"},
      {"DOOR32 local 0",
       Door32(0, "0", "0", "5", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       0,
       5,
       1,
       "none"},
      {"DOOR32 local 115200 is still local",
       Door32(0, "0", "115200", "5", CRLF),
       "DOOR32.SYS",
       {},
       ExitCode::kDone,
       0,
       5,
       1,
       "none"},
      // DOOR.SYS and DORINFOn.DEF: COMn is the sysop's device for the port.
      {"DOOR.SYS COM1 2400",
       DoorSys("COM1:", "2400", "7", CRLF),
       "DOOR.SYS",
       {},
       ExitCode::kDone,
       2400,
       7,
       1,
       "/dev/ttyS0"},
      {"DOOR.SYS COM2 115200, LF",
       DoorSys("COM2:", "115200", "7", LF),
       "DOOR.SYS",
       {},
       ExitCode::kDone,
       65535,
       7,
       2,
       "/dev/ttyS1"},
      {"DOOR.SYS COM1 0",
       DoorSys("COM1:", "0", "7", CRLF),
       "DOOR.SYS",
       {},
       ExitCode::kDone,
       kStandInSpeed,
       7,
       1,
       "/dev/ttyS0"},
      {"DOOR.SYS COM1 on the sysop's device", DoorSys("COM1:", "65535", "7", CRLF), "DOOR.SYS",
       Serial("/dev/ttyUSB0"), ExitCode::kDone, 65535, 7, 1, "/dev/ttyUSB0"},
      {"DOOR.SYS local",
       DoorSys("COM0:", "38400", "2", CRLF),
       "DOOR.SYS",
       {},
       ExitCode::kDone,
       0,
       2,
       1,
       "none"},
      {"DORINFO3.DEF COM1 38400",
       DorInfo("COM1", "38400 BAUD,N,8,1", CRLF),
       "DORINFO3.DEF",
       {},
       ExitCode::kDone,
       38400,
       3,
       1,
       "/dev/ttyS0"},
      {"DORINFO1.DEF COM4 2400, LF",
       DorInfo("COM4", "2400 BAUD,N,8,1", LF),
       "DORINFO1.DEF",
       {},
       ExitCode::kDone,
       2400,
       1,
       4,
       "/dev/ttyS3"},
      {"DORINFO1.DEF local",
       DorInfo("COM0", "0 BAUD,N,8,1", CRLF),
       "DORINFO1.DEF",
       {},
       ExitCode::kDone,
       0,
       1,
       1,
       "none"},
      // The other handovers.
      {"--handle on a DOOR.SYS", DoorSys("COM0:", "0", "3", CRLF), "DOOR.SYS", OnHandle(5),
       ExitCode::kDone, kStandInSpeed, 3, 1, "telnet:5"},
      {"--handle --raw on a DORINFO", DorInfo("COM1", "9600 BAUD", LF), "DORINFO2.DEF",
       OnHandle(4, true), ExitCode::kDone, 9600, 2, 1, "fd:4"},
      {"--handle over the DOOR32.SYS handle", Door32(2, "x", "2400", "1", LF), "DOOR32.SYS",
       OnHandle(3), ExitCode::kDone, 2400, 1, 1, "telnet:3"},
      {"--stdio on a remote DOOR32.SYS", Door32(2, "3", "38400", "6", LF), "DOOR32.SYS",
       Handing(Handover::kStdio), ExitCode::kDone, 0, 6, 1, "none"},
      {"--stdio on a DOOR.SYS", DoorSys("COM1:", "2400", "6", CRLF), "DOOR.SYS",
       Handing(Handover::kStdio), ExitCode::kDone, 0, 6, 1, "none"},
      {"--connect on a local DOOR32.SYS", Door32(0, "0", "0", "8", LF), "DOOR32.SYS",
       ConnectingTo("127.0.0.1:5001"), ExitCode::kDone, kStandInSpeed, 8, 1, "tcp:127.0.0.1:5001"},
      {"--connect on a DOOR.SYS", DoorSys("COM1:", "2400", "8", CRLF), "DOOR.SYS",
       ConnectingTo("[::1]:5001"), ExitCode::kDone, 2400, 8, 1, "tcp:[::1]:5001"},
      // Refusals.
      {"DOOR32 missing lines",
       Door32(2, "3", "0", "1", LF).substr(0, 20),
       "DOOR32.SYS",
       {},
       ExitCode::kTooFewLines,
       0,
       0,
       0,
       ""},
      {"DOOR.SYS missing lines",
       "COM1:\r\n2400\r\n",
       "DOOR.SYS",
       {},
       ExitCode::kTooFewLines,
       0,
       0,
       0,
       ""},
      {"a node that is no number",
       DoorSys("COM1:", "2400", "x", CRLF),
       "DOOR.SYS",
       {},
       ExitCode::kBadValue,
       0,
       0,
       0,
       ""},
      {"a node above 255",
       Door32(2, "3", "0", "300", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       0,
       0,
       0,
       ""},
      {"a speed that is no number",
       Door32(2, "3", "fast", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       0,
       0,
       0,
       ""},
      {"a handle that is no number",
       Door32(2, "three", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       0,
       0,
       0,
       ""},
      {"a telnet handle that is not open",
       Door32(2, "9", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadHandle,
       0,
       0,
       0,
       ""},
      {"a handle past any descriptor",
       Door32(2, "4294967295", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadValue,
       0,
       0,
       0,
       ""},
      {"a serial handle that is no terminal",
       Door32(1, "3", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadHandle,
       0,
       0,
       0,
       ""},
      {"a serial handle that is not open",
       Door32(1, "7", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kBadHandle,
       0,
       0,
       0,
       ""},
      {"--handle not open", DoorSys("COM1:", "2400", "1", CRLF), "DOOR.SYS", OnHandle(0),
       ExitCode::kBadHandle, 0, 0, 0, ""},
      {"--raw without a socket", DoorSys("COM1:", "2400", "1", CRLF), "DOOR.SYS", Raw(),
       ExitCode::kUsage, 0, 0, 0, ""},
      {"--raw on a serial handle", Door32(1, "6", "0", "1", LF), "DOOR32.SYS", Raw(),
       ExitCode::kUsage, 0, 0, 0, ""},
      {"an unknown line type",
       Door32(5, "3", "0", "1", LF),
       "DOOR32.SYS",
       {},
       ExitCode::kUnknownType,
       0,
       0,
       0,
       ""},
      {"an unknown kind", "hello\n", "drop", {}, ExitCode::kUnknownType, 0, 0, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropParse parse = ParseDropFile(c.bytes, c.fileName, std::nullopt);
    // One variable takes the failure of either step, so a row's exit code need not say whether the
    // parser or the planner refused. PlanCall runs only on a drop file that parsed.
    Failure failure = parse.failure;
    PlanResult planned;
    if (!failure.Failed()) {
      planned = PlanCall(parse.drop, c.options, StandInProbe);
      failure = planned.failure;
    }
    EXPECT_EQ(failure.code, c.exitCode) << failure.message;
    // A refused row ends here, so the zeros and the empty line it lists after the exit code are
    // placeholders and are not compared.
    if (failure.Failed()) {
      EXPECT_FALSE(failure.message.empty());
      continue;
    }
    const CallPlan& plan = planned.plan;
    EXPECT_EQ(plan.connectSpeed, c.speedWord);
    EXPECT_EQ(plan.node, c.node);
    EXPECT_EQ(plan.port, c.port);
    EXPECT_EQ(plan.line, c.line);
    // The line alone cannot tell these calls apart: a local call and --stdio both have "none", but
    // only with --stdio is the console the caller's terminal.
    EXPECT_EQ(plan.consoleIsCaller, c.options.handover == Handover::kStdio);
    // The door must understand the line it is given.
    EXPECT_NE(platform::ParseLineChoice(plan.line, plan.port).kind,
              platform::LineChoice::Kind::kBad);
  }
}

// Several refusals share an exit code, so the text is what tells the sysop whether the number came
// from the drop file or from --handle, and what is wrong with it.
TEST(CallPlan, RefusalsSayWhichHandleAndWhy) {
  struct Case {
    const char* name;
    std::string bytes;
    BridgeOptions options;
    // A part of the message, so that advice after it can be reworded without touching the row.
    std::string message;
  };
  // Handle 4 is open but a socket, so as a serial line it fails the terminal check and not the
  // open check. 2147483648 is INT_MAX plus one, the smallest number refused by range; 2147483647
  // would still go to the probe.
  const Case kCases[] = {
      {"from the drop file",
       Door32(2, "9", "0", "1", LF),
       {},
       "the handle 9 (DOOR32.SYS line 2) is not an open descriptor"},
      {"from --handle", Door32(2, "3", "0", "1", LF), OnHandle(8),
       "the handle 8 (--handle) is not an open descriptor"},
      {"a serial handle", Door32(1, "4", "0", "1", LF), {}, "is not a serial line"},
      {"no number",
       Door32(1, "four", "0", "1", LF),
       {},
       "DOOR32.SYS line 2, the handle, is not a number: \"four\""},
      {"past 32 bits, quoted as given",
       Door32(2, "99999999999", "0", "1", LF),
       {},
       "DOOR32.SYS line 2, the handle, is out of range (no descriptor): \"99999999999\""},
      {"the first number past a descriptor",
       Door32(2, "2147483648", "0", "1", LF),
       {},
       "is out of range (no descriptor): \"2147483648\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropParse parse = ParseDropFile(c.bytes, "DOOR32.SYS", std::nullopt);
    // Even "four" and 99999999999 have to get through the parser, which keeps the handle's text
    // for PlanCall to quote. A refusal at this point would mean that the check had moved, and
    // --handle could no longer stand in for a bad handle in the file.
    ASSERT_FALSE(parse.failure.Failed());
    const Failure failure = PlanCall(parse.drop, c.options, StandInProbe).failure;
    EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
  }
}

// The one COMn line the bridge chooses by itself is said aloud: a telnet
// board's usual DOOR.SYS would otherwise have the door wait on the machine's
// serial port without a word.
TEST(CallPlan, ADefaultSerialDeviceIsNamed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string fileName;
    BridgeOptions options;
    // The start of the notice, not all of it: the COM3 row stops before the hint in brackets,
    // which the COM1 row spells out in full.
    std::string notice;  // "" for none
  };
  // The first two rows get a device worked out from the COM number, COM3 giving /dev/ttyS2. The
  // notice names the kind of file, so DORINFO1.DEF appears as DORINFOn.DEF. In the other rows the
  // sysop chose the line, the call is local or the file gives a handle, so there is nothing to
  // announce.
  const Case kCases[] = {
      {"COM1 of DOOR.SYS",
       DoorSys("COM1:", "38400", "1", CRLF),
       "DOOR.SYS",
       {},
       "DOOR.SYS names COM1, so the door's line is /dev/ttyS0 (a telnet caller's socket needs "
       "--handle N, another device --serial)"},
      {"COM3 of DORINFO1.DEF",
       DorInfo("COM3", "2400 BAUD,N,8,1", CRLF),
       "DORINFO1.DEF",
       {},
       "DORINFOn.DEF names COM3, so the door's line is /dev/ttyS2"},
      {"the sysop's device", DoorSys("COM1:", "38400", "1", CRLF), "DOOR.SYS",
       Serial("/dev/ttyUSB0"), ""},
      {"--handle", DoorSys("COM1:", "38400", "1", CRLF), "DOOR.SYS", OnHandle(3), ""},
      {"a local call", DoorSys("COM0:", "0", "1", CRLF), "DOOR.SYS", {}, ""},
      {"a telnet handle", Door32(2, "3", "0", "1", LF), "DOOR32.SYS", {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropParse parse = ParseDropFile(c.bytes, c.fileName, std::nullopt);
    ASSERT_FALSE(parse.failure.Failed()) << parse.failure.message;
    const PlanResult planned = PlanCall(parse.drop, c.options, StandInProbe);
    ASSERT_FALSE(planned.failure.Failed()) << planned.failure.message;
    // The empty case needs its own comparison, since every string starts with "" and the prefix
    // check below would accept an unwanted notice.
    if (c.notice.empty()) {
      EXPECT_EQ(planned.plan.notice, "");
    } else {
      EXPECT_TRUE(planned.plan.notice.starts_with(c.notice)) << planned.plan.notice;
    }
  }
}

}  // namespace
}  // namespace bridge
