// The trial host's command line.
#include "trialhost/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trialhost {
namespace {

// Checks the parser from the outside: accepted command lines are compared with the options they
// should give, and refused ones with the failure's code and the presence of a message. The tests
// go through this helper so that arguments can be written as a braced list. The views point at
// string literals, and the options hold their own strings, so results stay valid after the list is
// gone.
OptionsResult Parse(std::vector<std::string_view> args) { return ParseHostOptions(args); }

TEST(HostOptions, DefaultsAndBothSpellingsOfAValue) {
  const OptionsResult none = Parse({});
  EXPECT_FALSE(none.failure.Failed());
  EXPECT_EQ(none.options.address, "127.0.0.1");
  EXPECT_EQ(none.options.port, 2323);

  // Mixes "--name=value" with "--name value" in one line, so a value wrongly skipped or read twice
  // would upset the options after it.
  const OptionsResult given =
      Parse({"--port=0", "--door-dir", "/d", "--work-dir=/w", "--door", "/bin/door",
             "--picker=/bin/picker", "--address", "::1", "--recent", "wall.tpl"});
  ASSERT_FALSE(given.failure.Failed()) << given.failure.message;
  EXPECT_EQ(given.options.port, 0);
  EXPECT_EQ(given.options.doorDir, "/d");
  EXPECT_EQ(given.options.workDir, "/w");
  EXPECT_EQ(given.options.doorProgram, "/bin/door");
  EXPECT_EQ(given.options.pickerProgram, "/bin/picker");
  EXPECT_EQ(given.options.address, "::1");
  EXPECT_EQ(given.options.recentTemplate, "wall.tpl");
  EXPECT_EQ(none.options.recentTemplate, "") << "no recent wall unless asked for";
  EXPECT_TRUE(Parse({"--help"}).help);
}

// Guards the plain setup: a changed default here would alter how doors start for a host run with
// no arguments.
TEST(HostOptions, WithoutTheNewOptionsNoDropFileAndTheCallersBytesAsTheyAre) {
  const HostOptions o = Parse({}).options;
  EXPECT_FALSE(o.dropFile.has_value());
  EXPECT_EQ(o.handover, Handover::kSocket);
  EXPECT_EQ(o.callerCharset, CallerCharset::kCp437);
  EXPECT_EQ(o.bridgeProgram, "");
}

TEST(HostOptions, DropFileHandoverBridgeAndCharset) {
  struct Case {
    std::vector<std::string_view> args;
    platform::DropKind kind;
    Handover handover;
    CallerCharset charset;
  };
  // The third case puts --handover ahead of --drop-file, which passes only while the check that
  // ties them together waits for the end of parsing. The fourth spells out the defaults, which
  // must be accepted like other values.
  const Case kCases[] = {
      {{"--drop-file", "door32"},
       platform::DropKind::kDoor32,
       Handover::kSocket,
       CallerCharset::kCp437},
      {{"--drop-file=doorsys", "--handover", "stdio"},
       platform::DropKind::kDoorSys,
       Handover::kStdio,
       CallerCharset::kCp437},
      {{"--handover=connect", "--drop-file", "dorinfo", "--caller-charset", "utf-8"},
       platform::DropKind::kDorInfo,
       Handover::kConnect,
       CallerCharset::kUtf8},
      {{"--drop-file", "door32", "--handover", "socket", "--caller-charset=cp437"},
       platform::DropKind::kDoor32,
       Handover::kSocket,
       CallerCharset::kCp437},
  };
  for (const Case& c : kCases) {
    // The label reads the first two arguments, so a new case needs at least two entries.
    SCOPED_TRACE(std::string(c.args[0]) + " " + std::string(c.args[1]));
    const OptionsResult r = Parse(c.args);
    ASSERT_FALSE(r.failure.Failed()) << r.failure.message;
    // Comparing the optional with a plain kind also fails when no drop file was set.
    EXPECT_EQ(r.options.dropFile, c.kind);
    EXPECT_EQ(r.options.handover, c.handover);
    EXPECT_EQ(r.options.callerCharset, c.charset);
  }
  const OptionsResult bridged = Parse({"--drop-file", "door32", "--bridge", "/bin/bridge"});
  EXPECT_EQ(bridged.options.bridgeProgram, "/bin/bridge");
  // Translation needs no drop file.
  const OptionsResult utf8 = Parse({"--caller-charset", "utf-8"});
  ASSERT_FALSE(utf8.failure.Failed()) << utf8.failure.message;
  EXPECT_EQ(utf8.options.callerCharset, CallerCharset::kUtf8);
}

TEST(HostOptions, RefusesWhatItCannotUse) {
  // The cases reach different refusals: 65536 is out of range, "12x" has trailing text, a lone
  // "--port" has no value to take, "--door-dir=" has an empty one, and "stray" falls through to
  // the unknown options.
  const std::vector<std::vector<std::string_view>> kBad = {
      {"--port", "65536"},
      {"--port", "12x"},
      {"--port=-1"},
      {"--port"},
      {"--door-dir="},
      {"--colour", "x"},
      {"stray"},
      {"--drop-file", "door.sys"},
      {"--drop-file"},
      {"--drop-file", "door32", "--handover", "pipe"},
      {"--caller-charset", "utf8"},
      {"--caller-charset", "latin1"},
      // The bridge's options mean nothing without a drop file.
      {"--handover", "stdio"},
      {"--bridge", "/bin/bridge"},
  };
  for (const auto& args : kBad) {
    // Only the first argument is used as the label here, because some cases have just one.
    SCOPED_TRACE(std::string(args[0]));
    const Failure failure = Parse(args).failure;
    EXPECT_EQ(failure.code, ExitCode::kBadCommandLine);
    EXPECT_FALSE(failure.message.empty());
  }
}

}  // namespace
}  // namespace trialhost
