// Tests of the child launcher: which descriptors a child gets and where,
// its environment, directory and signals, a program that cannot be run, and
// the waits and the kill. The children are small shell commands.
#include "platform/tools/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace platform {
namespace {

struct Pipe {
  Pipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) fds[0] = fds[1] = -1;
  }
  ~Pipe() {
    CloseWriteEnd();
    if (fds[0] >= 0) close(fds[0]);
  }
  void CloseWriteEnd() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  // Everything until every write end is closed, waiting generously for it.
  std::string ReadAll() {
    CloseWriteEnd();
    std::string got;
    for (;;) {
      pollfd p = {fds[0], POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) return got + "<no end>";
      char buffer[4096];
      ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  int fds[2] = {-1, -1};
};

ChildPlan Shell(const std::string& command) {
  ChildPlan plan;
  plan.program = "/bin/bash";
  plan.args = {"-c", command};
  plan.environment = InheritedEnvironment({}, {});
  return plan;
}

// Descriptors handed over land where asked even when two swap places or one
// is already in its place (with close-on-exec set); every other descriptor
// of the test, close-on-exec or not, stays out of the child.
TEST(ChildProcess, HandsOverTheChosenDescriptorsAndClosesTheRest) {
  Pipe out, first, second, third;
  int leaked = dup(first.fds[1]);  // without close-on-exec
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(dup3(first.fds[1], 50, O_CLOEXEC), 50);
  ASSERT_EQ(dup3(second.fds[1], 51, O_CLOEXEC), 51);
  ASSERT_EQ(dup3(third.fds[1], 52, O_CLOEXEC), 52);
  ChildPlan plan = Shell("echo one >&51; echo two >&50; echo three >&52; ls /proc/$$/fd; true");
  plan.descriptors = {{1, out.fds[1]}, {50, 51}, {51, 50}, {52, 52}};
  pid_t pid = StartChild(plan);
  ASSERT_GT(pid, 0);
  for (int fd : {leaked, 50, 51, 52}) close(fd);
  EXPECT_EQ(out.ReadAll(), "0\n1\n2\n50\n51\n52\n");
  EXPECT_EQ(first.ReadAll(), "one\n");
  EXPECT_EQ(second.ReadAll(), "two\n");
  EXPECT_EQ(third.ReadAll(), "three\n");
  EXPECT_EQ(WaitForChild(pid, kWaitWithoutLimit).exitCode, 0);
}

// One value for each name, the last one given, in the place of the first:
// a child must not depend on which of two values it reads.
TEST(ChildProcess, EnvironmentDropsByNameOrPrefixAndAddsOneValueEach) {
  setenv("PELNIX_KEPT", "k", 1);
  setenv("PELNIX_NAMED", "n", 1);
  setenv("PELNIX_LINE1", "l", 1);
  setenv("PELNIX_LINE22", "l", 1);
  std::vector<std::string> env =
      InheritedEnvironment({"PELNIX_NAMED", "PELNIX_LINE*", "PELNIX_KEP"},
                           {"B=2", "A=1", "PELNIX_KEPT=again", "B=3", "PELNIX_LINE1=mine"});
  for (const char* name : {"PELNIX_KEPT", "PELNIX_NAMED", "PELNIX_LINE1", "PELNIX_LINE22"}) {
    unsetenv(name);
  }
  std::vector<std::string> ours;
  for (const std::string& e : env) {
    if (e.starts_with("PELNIX_") || e.starts_with("A=") || e.starts_with("B=")) ours.push_back(e);
  }
  EXPECT_EQ(ours,
            (std::vector<std::string>{"PELNIX_KEPT=again", "B=3", "A=1", "PELNIX_LINE1=mine"}));
}

// A name without '/' is looked up on PATH; the child works in its directory
// with exactly the environment given.
TEST(ChildProcess, RunsAProgramByNameInItsDirectoryWithItsEnvironment) {
  TempDir dir;
  Pipe out;
  ChildPlan plan;
  plan.program = "sh";
  plan.args = {"-c", "pwd; echo \"$PELNIX_GIVEN\" \"${HOME-no home}\""};
  plan.environment = {"PELNIX_GIVEN=given", "PATH=/usr/bin:/bin"};
  plan.directory = dir.Path();
  plan.descriptors = {{1, out.fds[1]}};
  pid_t pid = StartChild(plan);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(out.ReadAll(), dir.Path() + "\ngiven no home\n");
  EXPECT_EQ(WaitForChild(pid, kWaitWithoutLimit).exitCode, 0);
}

// The starter's ignored and blocked signals (the trial host's, a test's
// SIGPIPE) are not the child's.
TEST(ChildProcess, ChildStartsWithNoSignalIgnoredOrBlocked) {
  struct sigaction ignore {
  }, savedAction{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &savedAction);
  sigset_t usr1, savedMask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &savedMask);
  Pipe out;
  ChildPlan plan = Shell("grep -E '^Sig(Blk|Ign)' /proc/$$/status");
  plan.descriptors = {{1, out.fds[1]}};
  pid_t pid = StartChild(plan);
  pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
  sigaction(SIGUSR2, &savedAction, nullptr);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(out.ReadAll(), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  WaitForChild(pid, kWaitWithoutLimit);
}

TEST(ChildProcess, AProgramThatCannotRunEndsWith127AndSaysSo) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string program;
    std::string directory;
  };
  const Case kCases[] = {
      {"missing program", "/bin/no-such-program", ""},
      {"missing directory", "/bin/true", dir.PathOf("gone")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pipe errors;
    ChildPlan plan;
    plan.program = c.program;
    plan.directory = c.directory;
    plan.descriptors = {{2, errors.fds[1]}};
    plan.failureText = "cannot run\n";
    pid_t pid = StartChild(plan);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(errors.ReadAll(), "cannot run\n");
    ChildEnd end = WaitForChild(pid, kWaitWithoutLimit);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 127);
  }
}

TEST(ChildProcess, WaitsGiveExitCodeOrSignalAndGiveUpAtTheirTime) {
  pid_t exits = StartChild(Shell("exit 7"));
  ASSERT_GT(exits, 0);
  ChildEnd end = WaitForChild(exits, kWaitWithoutLimit);
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 7);
  EXPECT_EQ(end.signal, 0);

  pid_t sleeps = StartChild(Shell("sleep 600"));
  ASSERT_GT(sleeps, 0);
  EXPECT_FALSE(WaitForChild(sleeps, 0).ended);
  EXPECT_FALSE(WaitForChild(sleeps, 20).ended);
  kill(sleeps, SIGTERM);
  end = WaitForChild(sleeps, 60000);
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, -1);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_TRUE(WaitForChild(sleeps, 0).ended) << "a pid already reaped has nothing to wait for";
}

// The kill reaches what the child started too: once it is done, nothing
// holds the child's output open any more.
TEST(ChildProcess, KillEndsTheChildAndItsGroup) {
  Pipe out;
  ChildPlan plan = Shell("sleep 600 & echo started; wait");
  plan.descriptors = {{1, out.fds[1]}};
  pid_t pid = StartChild(plan);
  ASSERT_GT(pid, 0);
  out.CloseWriteEnd();
  char c = 0;
  ASSERT_EQ(read(out.fds[0], &c, 1), 1);
  ChildEnd end = KillChild(pid);
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_EQ(out.ReadAll(), "tarted\n");
}

}  // namespace
}  // namespace platform
