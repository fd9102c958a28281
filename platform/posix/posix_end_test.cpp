// Tests of the end of the run and its signal handling, each in a child
// process: the restore hooks run on every way out, the ending signals give
// exit code 255 with the terminal put back, fatal signals still kill the
// process by their own name, and a write to a closed pipe or past the file
// size limit is just a failure.
#include "platform/posix/posix_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <string>

#include "platform/devices/terminal_keyboard.h"
#include "platform/files/posix_files.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/restore_hooks.h"
#include "platform/tools/child_process.h"
#include "testing/forked_child.h"
#include "testing/pseudo_terminal.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

// The hook of the child writes "R" to this descriptor, so the parent sees
// that it ran.
int hookReport = -1;
void ReportingHook() {
  if (write(hookReport, "R", 1) != 1) _exit(3);
}

TerminalKeyboard* childKeyboard = nullptr;
void RestoreChildKeyboard() { childKeyboard->RestoreMode(); }

// What the child's hooks reported, once the child is gone.
std::string Reported(int readEnd) {
  std::string seen;
  char c;
  while (read(readEnd, &c, 1) == 1) seen += c;
  close(readEnd);
  return seen;
}

TEST(PosixEnd, EndRunsTheRestoreHooksThenExitsWithTheCode) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = ForkChild([&] {
    hookReport = report[1];
    AddRestoreHook(ReportingHook);
    PosixProcessEnd().End(7);
  });
  close(report[1]);
  EXPECT_EQ(WaitForChild(child, kWaitWithoutLimit).exitCode, 7);
  EXPECT_EQ(Reported(report[0]), "R");
}

TEST(PosixEnd, EndingSignalsEndTheRunWith255AndPutTheTerminalBack) {
  const int kSignals[] = {SIGINT, SIGHUP, SIGTERM};
  for (int signal : kSignals) {
    SCOPED_TRACE(strsignal(signal));
    PseudoTerminal terminal;
    ASSERT_GE(terminal.slave, 0);
    termios before = terminal.Settings();
    TerminalKeyboard keyboard(terminal.slave, PosixClock());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    pid_t child = ForkChild([&] {
      InstallSignalHandling();
      childKeyboard = &keyboard;
      if (!keyboard.StartRawMode()) _exit(1);
      AddRestoreHook(RestoreChildKeyboard);
      hookReport = report[1];
      AddRestoreHook(ReportingHook);
      if (write(report[1], "S", 1) != 1) _exit(1);
      for (;;) pause();
    });
    close(report[1]);
    char started = 0;
    ASSERT_EQ(read(report[0], &started, 1), 1);
    EXPECT_FALSE(terminal.Settings().c_lflag & ICANON);
    kill(child, signal);
    EXPECT_EQ(WaitForChild(child, kWaitWithoutLimit).exitCode, 255);
    EXPECT_EQ(Reported(report[0]), "R");
    EXPECT_TRUE(SameSettings(terminal.Settings(), before));
  }
}

TEST(PosixEnd, FatalSignalsRestoreThenDieByTheSignal) {
  // The faults, and every other signal whose default action ends a process.
  const int kSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGQUIT,   SIGTRAP,
                          SIGSYS,  SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
  for (int signal : kSignals) {
    SCOPED_TRACE(strsignal(signal));
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    ChildEnd end = RunInChild([&] {
      rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      InstallSignalHandling();
      hookReport = report[1];
      AddRestoreHook(ReportingHook);
      raise(signal);
      _exit(1);
    });
    close(report[1]);
    ASSERT_NE(end.signal, 0) << "exit code " << end.exitCode;
    EXPECT_EQ(end.signal, signal);
    EXPECT_EQ(Reported(report[0]), "R");
  }
}

TEST(PosixEnd, WriteToAClosedPipeIsAFailureNotASignal) {
  ChildEnd end = RunInChild([] {
    InstallSignalHandling();
    int fds[2];
    if (pipe(fds) != 0) _exit(1);
    close(fds[0]);
    bool failed = write(fds[1], "x", 1) == -1 && errno == EPIPE;
    _exit(failed ? 0 : 2);
  });
  EXPECT_EQ(end.exitCode, 0);
}

// A file size limit (ulimit -f) makes a write that would pass it fail, as a
// full disk does, instead of killing the run with SIGXFSZ.
TEST(PosixEnd, WritePastTheFileSizeLimitIsAFailureNotASignal) {
  TempDir dir;
  const std::string path = dir.PathOf("limited");
  ChildEnd end = RunInChild([&] {
    InstallSignalHandling();
    rlimit limit = {8, 8};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
    OpenResult file = PosixFiles().Open(path, OpenMode::kCreate);
    if (file.code != 0) _exit(1);
    IoResult wrote =
        PosixFiles().Write(file.handle, reinterpret_cast<const uint8_t*>("0123456789"), 10);
    _exit(wrote.count == 8 && wrote.code == 101 ? 0 : 2);
  });
  ASSERT_EQ(end.signal, 0) << "ended by " << strsignal(end.signal);
  EXPECT_EQ(end.exitCode, 0);
}

}  // namespace
}  // namespace platform
