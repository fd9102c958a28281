// The door's command line and environment for a call, and the door program
// looked for.
#include "bridge/door_launch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "testing/temp_dir.h"

namespace bridge {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Node 12 and port 3 differ, so swapped arguments would show. Both vectors are compared whole and
// in order, which also proves that a plan without caller, limits or console adds none of the
// PELNIX_ variables.
TEST(DoorLaunch, GivesTheDoorItsParametersAndLine) {
  CallPlan plan;
  plan.node = 12;
  plan.port = 3;
  plan.line = "/dev/ttyS2";
  // The speed is set but appears in neither expected list: it is not handed to the door here.
  plan.connectSpeed = 2400;
  const DoorLaunch launch = LaunchFor(plan, "/usr/bin/pelnix-door", "/bbs/n12/pelnix-bridge-12/",
                                      "/bbs/n12/pelnix-bridge-12/", "/bbs/pelnix/");
  EXPECT_EQ(launch.program, "/usr/bin/pelnix-door");
  EXPECT_EQ(launch.args,
            (std::vector<std::string>{"12", "3", "/bbs/n12/pelnix-bridge-12/", "/bbs/pelnix/"}));
  EXPECT_EQ(launch.environment,
            (Environment{{"RA", "/bbs/n12/pelnix-bridge-12/"}, {"FOSSIL_COM3", "/dev/ttyS2"}}));
}

// The plan sets no port, so the expected FOSSIL_COM1 also relies on CallPlan's port being 1 by
// default.
TEST(DoorLaunch, ACallerOnTheConsoleGetsItsBytesUntranslated) {
  CallPlan plan;
  plan.node = 1;
  plan.line = "none";
  plan.consoleIsCaller = true;
  const DoorLaunch launch = LaunchFor(plan, "door", "/ra/", "/x/", "/d/");
  EXPECT_EQ(
      launch.environment,
      (Environment{{"RA", "/ra/"}, {"FOSSIL_COM1", "none"}, {"PELNIX_LOCAL_CHARSET", "cp437"}}));
}

// The caller's name goes to the door's call log; without one nothing is set.
TEST(DoorLaunch, PassesTheCallersName) {
  const CallPlan plan{.node = 1,
                      .line = "fd:3",
                      .notice = "",
                      .idleSeconds = std::nullopt,
                      .timeLeftSeconds = 0,
                      .caller = "Jo"};
  const DoorLaunch launch = LaunchFor(plan, "door", "/ra/", "/x/", "/d/");
  EXPECT_EQ(launch.environment,
            (Environment{{"RA", "/ra/"}, {"FOSSIL_COM1", "fd:3"}, {"PELNIX_CALLER", "Jo"}}));
}

// Idle limit and time left treat 0 differently: an idle limit of 0 is passed as "0", while a time
// left of 0 adds no variable. The third row holds that difference.
TEST(DoorLaunch, PassesTheIdleLimitAndTimeLeftOnlyWhenThereAreAny) {
  struct Case {
    const char* name;
    std::optional<uint32_t> idleSeconds;
    uint32_t timeLeftSeconds;
    // What the row adds after RA and FOSSIL_COM1, in the order LaunchFor appends it: idle limit
    // before time left.
    Environment added;
  };
  const Case kCases[] = {
      {"neither", std::nullopt, 0, {}},
      {"both", 120, 3600, {{"PELNIX_IDLE_SECONDS", "120"}, {"PELNIX_TIME_LEFT_SECONDS", "3600"}}},
      {"no idle limit asked for", 0, 0, {{"PELNIX_IDLE_SECONDS", "0"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CallPlan plan;
    plan.line = "none";
    plan.idleSeconds = c.idleSeconds;
    plan.timeLeftSeconds = c.timeLeftSeconds;
    Environment expected{{"RA", "/ra/"}, {"FOSSIL_COM1", "none"}};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(LaunchFor(plan, "door", "/ra/", "/x/", "/d/").environment, expected);
  }
}

// Needs a machine where /bin/true exists and may be run.
TEST(DoorLaunch, FindsOnlyARunnableDoor) {
  platform::TempDir dir;
  // The refusal below depends on this file having no execute permission; its #! line does not
  // matter to FindDoor.
  const std::string plain = dir.Write("door", "#!/bin/sh\n");
  Failure failure;
  EXPECT_EQ(FindDoor("/bin/true", failure), "/bin/true");
  EXPECT_FALSE(failure.Failed());
  // The same failure object can be used again because the successful call left it unset. After
  // this call it stays set, so another FindDoor with it would return "" for any program.
  EXPECT_EQ(FindDoor(plain, failure), "");
  EXPECT_EQ(failure.code, ExitCode::kNoDoor);
  EXPECT_EQ(failure.message, "the door " + plain + " is not there or not runnable");
}

}  // namespace
}  // namespace bridge
