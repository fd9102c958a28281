// End-to-end runs of the built door whose local screen (standard output) is
// a pipe that does not take what the door shows: a pipe whose reader has
// gone fails, and the caller gets nothing the local screen did not get; a
// pipe whose reader stopped reading is given up while the caller is live,
// and the call goes on for the caller, with one line on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/tools/child_process.h"
#include "testing/door_child.h"
#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/run_program.h"

namespace {

using e2e::DoorDirectory;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kSaving;

const std::string kScreen = "\x1b[1;36mWall\r\n";

// A remote call on port 2 (the caller on a socketpair as descriptor 3),
// with standard input at its end and standard output and error as given.
struct PipedDoor {
  PipedDoor(const DoorDirectory& dir, int output, int error) {
    int pair[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    caller = pair[0];
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    platform::ChildPlan plan;
    plan.program = e2e::ProgramPath("door");
    plan.args = {"1", "2", dir.Prefix(), dir.Prefix()};
    plan.environment = platform::InheritedEnvironment({"RA", "FOSSIL_COM*", "LANG", "LC_*"},
                                                      {"RA=" + dir.Prefix(), "FOSSIL_COM2=fd:3"});
    plan.directory = dir.Path();
    plan.descriptors = {{0, input}, {1, output}, {2, error}, {3, pair[1]}};
    pid = platform::StartChild(plan);
    close(pair[1]);
    close(input);
    fcntl(caller, F_SETFL, O_NONBLOCK);  // ours only: the door's end stays blocking
  }
  ~PipedDoor() { close(caller); }

  // What the caller got until the door ended (or the time ran out: -1).
  int Wait(std::string& got) {
    platform::ChildEnd end = platform::WaitForChild(pid, 60000);
    if (!end.ended) {
      kill(pid, SIGKILL);
      platform::WaitForChild(pid, platform::kWaitWithoutLimit);
    }
    e2e::ReadAvailable(caller, &got);
    return end.ended ? end.exitCode : -1;
  }

  pid_t pid = -1;
  int caller = -1;
};

TEST(LocalScreen, AFailedScreenStopsTheRunBeforeTheCallerGetsMore) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "");
  int screen[2];
  ASSERT_EQ(pipe2(screen, O_CLOEXEC), 0);
  close(screen[0]);  // nobody reads the local screen: every write fails
  PipedDoor door(dir, screen[1], STDERR_FILENO);
  close(screen[1]);
  ASSERT_GT(door.pid, 0);
  ASSERT_EQ(write(door.caller, "a\r", 2), 2);
  std::string got;
  const int code = door.Wait(got);
  EXPECT_GT(code, 0) << "the failed screen ends the run with its code";
  EXPECT_EQ(got, "") << "the caller got what the local screen never did";
}

TEST(LocalScreen, AStuckScreenIsGivenUpAndTheCallGoesOn) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "");
  int screen[2];
  int error[2];
  ASSERT_EQ(pipe2(screen, O_CLOEXEC | O_NONBLOCK), 0);
  ASSERT_EQ(pipe2(error, O_CLOEXEC | O_NONBLOCK), 0);
  // The reader stopped with the pipe full; the door gets it blocking, as a
  // board's standard output is.
  const std::string filler(4096, '.');
  std::size_t filled = 0;
  while (write(screen[1], filler.data(), filler.size()) > 0) filled += filler.size();
  ASSERT_GT(filled, 0u);
  ASSERT_EQ(fcntl(screen[1], F_SETFL, 0), 0);
  ASSERT_EQ(fcntl(error[1], F_SETFL, 0), 0);
  PipedDoor door(dir, screen[1], error[1]);
  close(error[1]);
  ASSERT_GT(door.pid, 0);

  std::string got;
  const std::string field = kClear + kScreen + kField;
  for (int i = 0; i < 600 && got.find(field) == std::string::npos; ++i) {
    pollfd p = {door.caller, POLLIN, 0};
    poll(&p, 1, 100);
    e2e::ReadAvailable(door.caller, &got);
  }
  ASSERT_EQ(got, field) << "the caller was held by the local screen";
  ASSERT_EQ(write(door.caller, "hi\r", 3), 3);
  EXPECT_EQ(door.Wait(got), 0);
  EXPECT_EQ(got, field + "hi" + kSaving + kFarewell);
  EXPECT_EQ(dir.Read("pelnix.dat"), "hi\r\n");

  std::string said;
  e2e::ReadAvailable(error[0], &said);
  EXPECT_NE(said.find("local screen: it took no output for 5 seconds"), std::string::npos) << said;
  EXPECT_EQ(said.find("local screen", said.find("local screen") + 1), std::string::npos)
      << "one line: " << said;
  std::string shown;
  e2e::ReadAvailable(screen[0], &shown);
  EXPECT_EQ(shown, std::string(filled, '.')) << "nothing after the give-up reached the screen";
  close(screen[0]);
  close(screen[1]);
  close(error[0]);
}

}  // namespace
