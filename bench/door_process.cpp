// The program run of door_process.h. The caller on descriptor 3 is started
// as the end-to-end tests start the door (testing/door_child.h); the caller
// on the standard streams by the one child launcher. Only the program keeps
// the console's slave side open, so the console's reader sees it close when
// the program ends. The reader and the caller's reader meet only at the
// console's text, under a mutex, and at an eventfd by which the console's
// reader wakes a WaitUntil to check its condition again.
#include "bench/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bench/measure.h"
#include "platform/tools/child_process.h"
#include "testing/deadline.h"
#include "testing/door_child.h"

namespace bench {
namespace {

// The program on one end of a socketpair: as standard input and output, or
// as descriptor 3 with /dev/null as its console (nullConsole); the
// benchmark's end is returned through caller.
pid_t StartOnSocket(const std::string& program, const platform::TempDir& dir,
                    const std::vector<std::string>& env, bool nullConsole, int& caller) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
    Fail("socketpair");
  }
  platform::ChildPlan plan;
  plan.program = program;
  plan.args = {"1", "2", dir.Prefix(), dir.Prefix()};
  std::vector<std::string> settings = {"RA=" + dir.Prefix()};
  settings.insert(settings.end(), env.begin(), env.end());
  plan.environment = platform::InheritedEnvironment({"RA", "FOSSIL_COM*"}, settings);
  plan.directory = dir.Path();
  // The door's end must block as a board's would: only the benchmark's end
  // is non-blocking, and a socketpair's ends keep their flags apart.
  int flags = fcntl(pair[1], F_GETFL);
  fcntl(pair[1], F_SETFL, flags & ~O_NONBLOCK);
  const int null = nullConsole ? open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  if (nullConsole && null < 0) Fail("open /dev/null");
  if (nullConsole) {
    plan.descriptors = {{0, null}, {1, null}, {3, pair[1]}};
  } else {
    plan.descriptors = {{0, pair[1]}, {1, pair[1]}};
  }
  const pid_t pid = platform::StartChild(plan);
  close(pair[1]);
  if (null >= 0) close(null);
  if (pid < 0) Fail("fork");
  caller = pair[0];
  return pid;
}

}  // namespace

PseudoTerminalLine::PseudoTerminalLine() {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) Fail("posix_openpt");
  path = ptsname(master);
  slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) Fail("open " + path);
}

PseudoTerminalLine::~PseudoTerminalLine() { close(slave); }

DoorProcess::DoorProcess(const std::string& program, const platform::TempDir& dir,
                         const std::vector<std::string>& env, CallerSide side) {
  if (side != CallerSide::kDescriptor3) {
    pid_ = StartOnSocket(program, dir, env, side == CallerSide::kNullConsole, caller_fd_);
    return;
  }
  e2e::DoorChild door =
      e2e::StartDoor(program, {"1", "2", dir.Prefix(), dir.Prefix()}, dir, env, true);
  close(door.consoleSlave);
  pid_ = door.pid;
  caller_fd_ = door.caller;
  console_fd_ = door.consoleMaster;
  try {
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    arrived_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0 || arrived_fd_ < 0) Fail("eventfd");
    console_reader_ = std::thread([this] { ReadConsole(); });
  } catch (...) {
    Release();
    throw;
  }
}

DoorProcess::~DoorProcess() { Release(); }

void DoorProcess::Release() {
  if (pid_ > 0) platform::KillChild(pid_);
  if (console_reader_.joinable()) {
    eventfd_write(stop_fd_, 1);
    console_reader_.join();
  }
  for (int fd : {caller_fd_, console_fd_, stop_fd_, arrived_fd_}) {
    if (fd >= 0) close(fd);
  }
}

void DoorProcess::ReadConsole() {
  pollfd fds[2] = {{console_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  std::string received;
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      const std::lock_guard<std::mutex> lock(console_mutex_);
      console_error_ = std::string("poll on the console: ") + std::strerror(errno);
      eventfd_write(arrived_fd_, 1);
      return;
    }
    if (fds[1].revents != 0) return;
    received.clear();
    const bool open = e2e::ReadAvailable(console_fd_, &received);
    if (!received.empty()) {
      const std::lock_guard<std::mutex> lock(console_mutex_);
      console_ += received;
      // One word at a time: a waiter busy with the caller is not woken
      // again for every read until it has taken the last.
      if (!arrival_told_) {
        arrival_told_ = true;
        eventfd_write(arrived_fd_, 1);
      }
    }
    // The program closed its console: it ended.
    if (!open) return;
  }
}

std::string DoorProcess::Console() const {
  const std::lock_guard<std::mutex> lock(console_mutex_);
  return console_;
}

void DoorProcess::UseCallerSide(int fd) {
  if (caller_fd_ >= 0) close(caller_fd_);
  caller_fd_ = fd;
}

void DoorProcess::SendCaller(std::string_view bytes) { Send(caller_fd_, "caller's", bytes); }

void DoorProcess::SendConsole(std::string_view bytes) { Send(console_fd_, "console's", bytes); }

void DoorProcess::Send(const int& fd, const char* side, std::string_view bytes) {
  while (!bytes.empty()) {
    if (fd < 0) Fail(std::string("the ") + side + " side closed");
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      Pump(10);
      continue;
    }
    if (n < 0) Fail(std::string("write to the program: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // What came back is read now, so a program that echoes never waits
    // for room while the benchmark is still sending.
    Pump(0);
  }
}

void DoorProcess::Pump(int timeoutMs) {
  pollfd fds[2];
  nfds_t count = 0;
  if (caller_fd_ >= 0) fds[count++] = {caller_fd_, POLLIN, 0};
  if (arrived_fd_ >= 0) fds[count++] = {arrived_fd_, POLLIN, 0};
  // With the caller's side closed and a console that says nothing more the
  // poll only waits out the time.
  if (poll(count > 0 ? fds : nullptr, count, timeoutMs) < 0 && errno != EINTR) Fail("poll");
  if (arrived_fd_ >= 0) {
    const std::lock_guard<std::mutex> lock(console_mutex_);
    if (arrival_told_) {
      eventfd_t word;
      eventfd_read(arrived_fd_, &word);
      arrival_told_ = false;
    }
    if (!console_error_.empty()) Fail(console_error_);
  }
  if (caller_fd_ >= 0 && !e2e::ReadAvailable(caller_fd_, &caller_)) {
    close(caller_fd_);
    caller_fd_ = -1;
  }
}

bool DoorProcess::WaitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  while (!done()) {
    if (caller_fd_ < 0 || e2e::MsLeft(deadline) == 0) return false;
    Pump(e2e::MsLeft(deadline));
  }
  return true;
}

bool DoorProcess::Running() {
  if (pid_ > 0 && platform::WaitForChild(pid_, 0).ended) pid_ = -1;
  return pid_ > 0;
}

bool DoorProcess::Stop(Clock::time_point deadline, rusage& usage) {
  if (pid_ < 0) return false;
  kill(pid_, SIGTERM);
  for (;;) {
    const platform::ChildEnd end = platform::WaitForChild(pid_, 0);
    if (end.ended) {
      pid_ = -1;
      usage = end.usage;
      return true;
    }
    if (e2e::MsLeft(deadline) == 0) return false;
    Pump(std::min(e2e::MsLeft(deadline), 5));
  }
}

}  // namespace bench
