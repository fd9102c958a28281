// A door that waits at its field costs nothing while nobody types: it sleeps
// until a key or a hang-up arrives, on a socket caller, a telnet caller and
// in a local call alike, and a hang-up still ends it. The bound on its
// wake-ups is loose (a door that woke on a timer would wake dozens of times
// in the window); speed itself is measured in bench/, not here.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;

// The times the process gave up the CPU of its own accord, from
// /proc/PID/status; -1 when it cannot be read.
long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

TEST(IdleDoor, SleepsAtItsFieldUntilTheCallEnds) {
  struct Case {
    const char* name;
    bool localCall;
    std::string line;  // FOSSIL_COM2
  };
  const Case kCases[] = {
      {"socket caller", false, "FOSSIL_COM2=fd:3"},
      {"telnet caller", false, "FOSSIL_COM2=telnet:3"},
      {"local call", true, "FOSSIL_COM2=fd:3"},
  };
  constexpr auto kWindow = std::chrono::seconds(2);
  constexpr long kFewWakeUps = 10;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir(c.localCall);
    e2e::FillDoorFiles(dir, "art\r\n", "old\r\n");
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {c.line});
    ASSERT_TRUE(door.WaitForLocal(e2e::kField)) << door.Local();

    const long before = VoluntarySwitches(door.Pid());
    std::this_thread::sleep_for(kWindow);  // the window observed, not a wait for the door
    const long after = VoluntarySwitches(door.Pid());
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, kFewWakeUps);

    if (c.localCall) {
      door.PressLocal("\r");
      EXPECT_EQ(door.Wait(), 0);
      EXPECT_TRUE(door.Local().ends_with(e2e::kFarewell)) << door.Local();
    } else {
      door.HangUp();
      EXPECT_EQ(door.Wait(), 0);
      EXPECT_TRUE(door.Local().ends_with(e2e::LossEnding(e2e::kHangUp))) << door.Local();
    }
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
  }
}

}  // namespace
