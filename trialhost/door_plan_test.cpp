// How the door is started for each way of handing the caller over: the
// program and its command line, what of the host's environment it gets,
// which of its descriptors are the caller, and when the host relays.
#include "trialhost/door_plan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace trialhost {
namespace {

using platform::DropKind;

// Made-up paths that need not exist, since a plan is only put together and never run. Each
// directory ends in '/', and the tests expect node directories built under workDir in the same
// form, such as "/w/node7/".
HostPaths Paths() {
  HostPaths paths;
  paths.doorDir = "/d/";
  paths.workDir = "/w/";
  paths.raDir = "/w/ra/";
  paths.doorProgram = "/bin/door";
  paths.bridgeProgram = "/bin/bridge";
  return paths;
}

// Matches by prefix, so the caller picks how wide the net is: "FOSSIL_COM" also finds FOSSIL_COM1,
// while "FOSSIL_COM=" finds only the variable without a number.
bool HasEntry(const std::vector<std::string>& environment, std::string_view prefix) {
  return std::any_of(environment.begin(), environment.end(),
                     [prefix](const std::string& e) { return e.starts_with(prefix); });
}

// The sysop's own RA and line variables never reach the door or the bridge.
class DoorPlanTest : public testing::Test {
 protected:
  // Must run before DoorPlan, which reads the process's environment when called. The 1 overwrites
  // a value already set, and both values differ from what a plan adds, so one that leaks through
  // can be told apart.
  void SetUp() override {
    setenv("RA", "/not/this/", 1);
    setenv("FOSSIL_COM", "none", 1);
  }
  // Unsets both instead of putting earlier values back, so later tests in this process start with
  // neither.
  void TearDown() override {
    unsetenv("RA");
    unsetenv("FOSSIL_COM");
  }
};

TEST_F(DoorPlanTest, WithoutADropFileTheDoorGetsTheHostFilesAndTheSocket) {
  // The charset decides only whether the host relays; the door's command line, environment and
  // descriptor stay the same.
  for (const CallerCharset charset : {CallerCharset::kCp437, CallerCharset::kUtf8}) {
    SCOPED_TRACE(charset == CallerCharset::kUtf8 ? "utf-8" : "cp437");
    HostOptions options;
    options.callerCharset = charset;
    // An empty DoorCall is enough: without a drop file DoorPlan returns before it reads the call.
    const platform::ChildPlan plan = DoorPlan(Paths(), options, 7, {});
    EXPECT_EQ(plan.program, "/bin/door");
    EXPECT_EQ(plan.args, (std::vector<std::string>{"7", "1", "/w/node7/", "/d/"}));
    EXPECT_EQ(plan.directory, "/w/node7/");
    const auto& env = plan.environment;
    EXPECT_NE(std::find(env.begin(), env.end(), "RA=/w/ra/"), env.end());
    EXPECT_NE(std::find(env.begin(), env.end(), "FOSSIL_COM1=telnet:3"), env.end());
    // The longer prefix is needed because the plan rightly adds its own RA=/w/ra/.
    EXPECT_FALSE(HasEntry(env, "RA=/not")) << "the host's own RA";
    EXPECT_FALSE(HasEntry(env, "FOSSIL_COM=")) << "the host's own line variable";
    EXPECT_EQ(CallerDescriptors(options), std::vector<int>{3});
    EXPECT_FALSE(DoorConsoleIsCaller(options));
  }
}

TEST_F(DoorPlanTest, ThroughTheBridgeEachHandoverHasItsOptionAndDescriptors) {
  struct Case {
    const char* what;
    DropKind kind;
    Handover handover;
    // Only what comes before --door; the loop appends the part common to every handover.
    std::vector<std::string> handoverArgs;
    std::vector<int> descriptors;
  };
  const Case kCases[] = {
      {"DOOR32.SYS names the socket itself", DropKind::kDoor32, Handover::kSocket, {}, {3}},
      {"DOOR.SYS has no handle line",
       DropKind::kDoorSys,
       Handover::kSocket,
       {"--handle", "3"},
       {3}},
      {"DORINFOn.DEF neither", DropKind::kDorInfo, Handover::kSocket, {"--handle", "3"}, {3}},
      {"standard input and output", DropKind::kDoor32, Handover::kStdio, {"--stdio"}, {0, 1}},
      {"the door connects back",
       DropKind::kDorInfo,
       Handover::kConnect,
       {"--connect", "127.0.0.1:5001"},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HostOptions options;
    options.dropFile = c.kind;
    options.handover = c.handover;
    DoorCall call;
    call.dropFile = "/w/node2/DROP";
    if (c.handover == Handover::kConnect) call.connectPort = 5001;
    const platform::ChildPlan plan = DoorPlan(Paths(), options, 2, call);
    EXPECT_EQ(plan.program, "/bin/bridge");
    std::vector<std::string> args = c.handoverArgs;
    // The vectors are compared in order, so the handover's options must come before --door. The
    // drop file's path is passed on as given, not built from the node.
    args.insert(args.end(), {"--door", "/bin/door", "/w/node2/DROP", "/d/"});
    EXPECT_EQ(plan.args, args);
    EXPECT_EQ(plan.directory, "/w/node2/");
    // Here the bare prefix will do, as the bridge's plan adds no variables of its own.
    EXPECT_FALSE(HasEntry(plan.environment, "RA=")) << "the bridge sets RA";
    EXPECT_FALSE(HasEntry(plan.environment, "FOSSIL_COM")) << "and the line's variable";
    EXPECT_EQ(CallerDescriptors(options), c.descriptors);
    EXPECT_EQ(DoorConsoleIsCaller(options), c.handover == Handover::kStdio);
    EXPECT_EQ(DoorConnectsToHost(options), c.handover == Handover::kConnect);
  }
}

TEST(DoorPlan, TheHostRelaysToTranslateAndForADoorThatConnects) {
  struct Case {
    const char* what;
    bool dropFile;
    Handover handover;
    CallerCharset charset;
    // Empty when the door takes the caller's socket directly; otherwise doorSpeaksTelnet, then
    // translate.
    std::optional<RelayMode> relay;
  };
  // RelayFor tests for a connecting door first, so that one is relayed even with CP437, as {false,
  // false}. UTF-8 over standard input and output gets past that test and gives {false, true}:
  // translated, but without telnet.
  const Case kCases[] = {
      {"as now", false, Handover::kSocket, CallerCharset::kCp437, std::nullopt},
      {"the socket", true, Handover::kSocket, CallerCharset::kCp437, std::nullopt},
      {"standard input and output", true, Handover::kStdio, CallerCharset::kCp437, std::nullopt},
      {"a connection carries no telnet", true, Handover::kConnect, CallerCharset::kCp437,
       RelayMode{false, false}},
      {"UTF-8, as now: the door's telnet line", false, Handover::kSocket, CallerCharset::kUtf8,
       RelayMode{true, true}},
      {"UTF-8 on the socket", true, Handover::kSocket, CallerCharset::kUtf8, RelayMode{true, true}},
      {"UTF-8 on standard input and output", true, Handover::kStdio, CallerCharset::kUtf8,
       RelayMode{false, true}},
      {"UTF-8 on a connection", true, Handover::kConnect, CallerCharset::kUtf8,
       RelayMode{false, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    HostOptions options;
    // Any kind would do, since RelayFor only looks at whether a drop file is set.
    if (c.dropFile) options.dropFile = DropKind::kDoorSys;
    options.handover = c.handover;
    options.callerCharset = c.charset;
    const std::optional<RelayMode> relay = RelayFor(options);
    // Stops the test on a mismatch, because the lines below dereference both optionals.
    ASSERT_EQ(relay.has_value(), c.relay.has_value());
    if (!relay) continue;
    EXPECT_EQ(relay->doorSpeaksTelnet, c.relay->doorSpeaksTelnet);
    EXPECT_EQ(relay->translate, c.relay->translate);
  }
}

}  // namespace
}  // namespace trialhost
