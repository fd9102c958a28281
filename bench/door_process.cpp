// The door run of door_process.h: fork and exec with the caller's socket as
// descriptor 3 and the slave side of a raw pseudo-terminal as standard
// input and output (and controlling terminal, as a board's console is).
#include "bench/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "bench/bench_dir.h"

extern char** environ;

namespace bench {
namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Appends what the descriptor holds now; false once its other side closed.
bool ReadAvailable(int fd, std::string* into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (into != nullptr) into->append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

DoorProcess::DoorProcess(const std::string& program, const std::string& dirPrefix,
                         const std::string& line) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  termios raw{};
  cfmakeraw(&raw);
  int slave = -1;
  if (openpty(&consoleFd_, &slave, nullptr, &raw, nullptr) != 0) Fail("openpty");
  fcntl(consoleFd_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  callerFd_ = pair[0];

  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v(*e);
    if (v.starts_with("RA=") || v.starts_with("FOSSIL_COM")) continue;
    envText.emplace_back(v);
  }
  envText.push_back("RA=" + dirPrefix);
  envText.push_back("FOSSIL_COM2=" + line);
  std::vector<std::string> argText{program, "1", "2", dirPrefix, dirPrefix};
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(pair[1], 3);  // dup2 clears close-on-exec on the copy
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pair[1]);
  close(slave);
  SetNonBlocking(callerFd_);
  SetNonBlocking(consoleFd_);
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (callerFd_ >= 0) close(callerFd_);
  if (consoleFd_ >= 0) close(consoleFd_);
}

void DoorProcess::SendCaller(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(callerFd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      Pump(10);
      continue;
    }
    if (n < 0) Fail(std::string("write to the door: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DoorProcess::Pump(int timeoutMs) {
  pollfd fds[2] = {{consoleFd_, POLLIN, 0}, {callerFd_, POLLIN, 0}};
  nfds_t count = callerFd_ >= 0 ? 2 : 1;
  if (consoleFd_ < 0) {
    fds[0] = fds[1];
    count = callerFd_ >= 0 ? 1 : 0;
  }
  // With both sides closed the poll only waits out the time.
  if (poll(count > 0 ? fds : nullptr, count, timeoutMs) < 0 && errno != EINTR) Fail("poll");
  // The console's text is read only so that the door never waits for room.
  if (consoleFd_ >= 0 && !ReadAvailable(consoleFd_, nullptr)) {
    close(consoleFd_);
    consoleFd_ = -1;
  }
  if (callerFd_ >= 0 && !ReadAvailable(callerFd_, &caller_)) {
    close(callerFd_);
    callerFd_ = -1;
  }
}

bool DoorProcess::WaitForCallerBytes(std::size_t total, Clock::time_point deadline) {
  while (caller_.size() < total) {
    if (callerFd_ < 0 || MsUntil(deadline) == 0) return false;
    Pump(MsUntil(deadline));
  }
  return true;
}

bool DoorProcess::Wait(Clock::time_point deadline, int& exitCode, rusage& usage) {
  for (;;) {
    int status = 0;
    pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
      pid_ = -1;
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (MsUntil(deadline) == 0) return false;
    Pump(std::min(MsUntil(deadline), 5));
  }
}

}  // namespace bench
