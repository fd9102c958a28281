// The bridge's command line: the two paths, every option in both of its
// forms, and the command lines it refuses with the usage exit code.
#include "bridge/bridge_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridge {
namespace {

// Runs the parser on argument lists written in the code and compares the options or the refusal
// that comes back. Two tests cover accepted lines: a table for the paths and handovers, and one
// long line for the remaining options. A third table holds the refused lines, each with a piece of
// its message. Parse lets a braced list stand for the span the parser takes.
OptionsResult Parse(const std::vector<std::string_view>& args) { return ParseBridgeOptions(args); }

// Each row states all the expected fields, so an option that disturbs another field fails here
// too.
TEST(BridgeOptions, TakesThePathsAndEachOption) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::string dropFile;
    std::string doorDir;
    Handover handover;
    int handle;
    std::string connect;
    bool raw;
  };
  // A handle of -1 and an empty connect are the defaults, and show that the row's options left
  // them alone. The --handle=0 row shows that descriptor 0 counts as given and that options may
  // stand between the paths.
  const Case kCases[] = {
      {"the two paths",
       {"/bbs/node1/DOOR32.SYS", "/bbs/doors/pelnix/"},
       "/bbs/node1/DOOR32.SYS",
       "/bbs/doors/pelnix/",
       Handover::kDropFile,
       -1,
       "",
       false},
      {"a door directory without its closing /",
       {"DOOR.SYS", "/bbs/pelnix"},
       "DOOR.SYS",
       "/bbs/pelnix/",
       Handover::kDropFile,
       -1,
       "",
       false},
      {"--handle N", {"--handle", "7", "d", "/p/"}, "d", "/p/", Handover::kHandle, 7, "", false},
      {"--handle=N --raw between the paths",
       {"d", "--handle=0", "--raw", "/p/"},
       "d",
       "/p/",
       Handover::kHandle,
       0,
       "",
       true},
      {"--stdio", {"--stdio", "d", "/p/"}, "d", "/p/", Handover::kStdio, -1, "", false},
      {"--connect",
       {"--connect", "localhost:5001", "d", "/p/"},
       "d",
       "/p/",
       Handover::kConnect,
       -1,
       "localhost:5001",
       false},
      {"--connect to an IPv6 address",
       {"--connect=[::1]:23", "d", "/p/"},
       "d",
       "/p/",
       Handover::kConnect,
       -1,
       "[::1]:23",
       false},
      {"-- before a path that starts with --",
       {"--", "--odd", "/p/"},
       "--odd",
       "/p/",
       Handover::kDropFile,
       -1,
       "",
       false},
  };
  for (const Case& c : kCases) {
    // Puts the row's name into a failure's output, as the checks below are the same lines for
    // every row.
    SCOPED_TRACE(c.name);
    const OptionsResult parsed = Parse(c.args);
    // An assertion, not an expectation: a refused line carries only default options, so comparing
    // them would bury the message. It ends the test, and later rows do not run.
    ASSERT_FALSE(parsed.failure.Failed()) << parsed.failure.message;
    const BridgeOptions& o = parsed.options;
    EXPECT_EQ(o.dropFile, c.dropFile);
    EXPECT_EQ(o.doorDir, c.doorDir);
    EXPECT_EQ(o.handover, c.handover);
    EXPECT_EQ(o.handle, c.handle);
    EXPECT_EQ(o.connect, c.connect);
    EXPECT_EQ(o.raw, c.raw);
  }
}

// Mixes "--name value" and "--name=value" in one line, so a value taken from the wrong argument
// would shift what follows.
TEST(BridgeOptions, TakesTheDoorTheDeviceAndTheHostFiles) {
  const OptionsResult parsed =
      Parse({"--type", "dorinfo", "--serial=/dev/ttyUSB0", "--door", "/opt/door", "--ra", "/bbs",
             "--exitinfo=/bbs/node1/", "--idle", "90", "DORINFO1.DEF", "/bbs/pelnix/"});
  ASSERT_FALSE(parsed.failure.Failed()) << parsed.failure.message;
  const BridgeOptions& o = parsed.options;
  // An option that was never set compares unequal to any kind, so this also proves that --type was
  // stored.
  EXPECT_EQ(o.type, DropKind::kDorInfo);
  EXPECT_EQ(o.serialDevice, "/dev/ttyUSB0");
  EXPECT_EQ(o.doorProgram, "/opt/door");
  // Given as "/bbs", so the closing slash was added; the --exitinfo directory came with one and
  // must not get a second.
  EXPECT_EQ(o.raDir, "/bbs/");
  EXPECT_EQ(o.exitInfoDir, "/bbs/node1/");
  EXPECT_EQ(o.idleSeconds, 90u);
  // A limit of 0 must stay distinct from no limit given, which leaves the door's own in force.
  EXPECT_EQ(Parse({"--idle=0", "d", "/p/"}).options.idleSeconds, 0u);
  EXPECT_EQ(Parse({"d", "/p/"}).options.idleSeconds, std::nullopt);
}

TEST(BridgeOptions, RefusesBadCommandLines) {
  // 72 characters, which fit in 79 alone. With "pelnix.ctl" it makes 82 and with "CONFIG.RA" 81,
  // so both rows pass only if the file's name is counted. The table keeps views of this string, so
  // it has to outlive the loop.
  const std::string longDir = "/" + std::string(70, 'd') + "/";
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    // Matched anywhere in the message, so the wording around it may change freely.
    std::string message;  // a part of it
  };
  // Apart from the rows about the number of paths, the lines carry two paths, so the refusal comes
  // from the fault named. In the --speed row the option is refused before 9600 could count as a
  // third path.
  const Case kCases[] = {
      {"nothing", {}, "give the drop file and the door directory"},
      {"one path", {"DOOR32.SYS"}, "give the drop file and the door directory"},
      {"three paths", {"a", "b", "c"}, "give the drop file and the door directory"},
      {"an unknown option", {"--speed", "9600", "d", "/p/"}, "unknown option --speed"},
      {"an unknown option last", {"d", "/p/", "--verbose"}, "unknown option --verbose"},
      {"a value missing", {"d", "/p/", "--handle"}, "--handle needs a value"},
      {"an empty value", {"--door=", "d", "/p/"}, "--door needs a value"},
      {"an idle limit that is no number",
       {"--idle", "5m", "d", "/p/"},
       "--idle takes a whole number of seconds, not 5m"},
      {"a negative idle limit",
       {"--idle=-1", "d", "/p/"},
       "--idle takes a whole number of seconds, not -1"},
      {"a value on a switch", {"--raw=yes", "d", "/p/"}, "--raw takes no value"},
      {"an unknown type", {"--type", "chain", "d", "/p/"}, "--type takes door32, doorsys or"},
      {"a handle that is no number", {"--handle", "x", "d", "/p/"}, "--handle takes a descriptor"},
      {"a negative handle", {"--handle", "-1", "d", "/p/"}, "--handle takes a descriptor"},
      {"--connect without a port",
       {"--connect", "localhost", "d", "/p/"},
       "--connect takes HOST:PORT"},
      {"--connect to port 0", {"--connect", "h:0", "d", "/p/"}, "--connect takes HOST:PORT"},
      {"a device that is no path",
       {"--serial", "ttyS0", "d", "/p/"},
       "--serial takes a device path"},
      {"two handovers", {"--stdio", "--handle", "3", "d", "/p/"}, "give one"},
      {"--raw with --stdio", {"--raw", "--stdio", "d", "/p/"}, "--raw is for a socket handle"},
      {"--raw with --connect",
       {"--raw", "--connect", "h:1", "d", "/p/"},
       "--raw is for a socket handle"},
      {"--stdio with --exitinfo",
       {"--stdio", "--exitinfo", "/bbs", "d", "/p/"},
       "--exitinfo cannot go with it"},
      {"a blank in the door directory", {"d", "/bbs/my door/"}, "a blank or a control character"},
      {"a door directory too long", {"d", longDir}, "longer than 79 characters"},
      {"an RA directory too long", {"--ra", longDir, "d", "/p/"}, "CONFIG.RA: longer than 79"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const OptionsResult parsed = Parse(c.args);
    // Expectations let the remaining rows run after a mismatch.
    EXPECT_EQ(parsed.failure.code, ExitCode::kUsage);
    // No row expects an empty text, which would be found in any message. A line wrongly accepted
    // leaves no message to search and fails here.
    EXPECT_NE(parsed.failure.message.find(c.message), std::string::npos) << parsed.failure.message;
  }
}

}  // namespace
}  // namespace bridge
