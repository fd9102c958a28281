// The door run of door_session.h: fork and exec with the caller's socket as
// descriptor 3 and a raw pseudo-terminal as standard input and output. The
// test keeps the terminal's slave side open too, so nothing the door wrote
// is lost when it exits before the test has read it.
#include "tests/door_session.h"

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
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The host files are written at these sizes; door_startup_test.cpp expects code 100 for a file
// even one byte short of its record, so a smaller value would end the run at start-up.
constexpr std::size_t kConfigSize = 6331;
constexpr std::size_t kExitInfoSize = 2363;

// Takes the reason from errno, so it belongs directly after the call that failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string DoorProgram() {
  const char* bin = std::getenv("PELNIX_BIN");
  return std::string(bin != nullptr ? bin : "build/bin") + "/door";
}

// Appends what the descriptor has now; false once its other side closed.
bool ReadAvailable(int fd, std::string& into) {
  // The loop ends only when a read finds nothing, so the descriptor has to be non-blocking; Start
  // sees to that before the first Pump.
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // An end of file (0) or an error such as ECONNRESET gives false; merely having no bytes now
    // gives true.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("write to the door");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Never negative, since poll takes a negative timeout as waiting forever. Less than a whole
// millisecond counts as 0.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

DoorDirectory::DoorDirectory(bool localCall) {
  std::string pattern = (fs::temp_directory_path() / "door_flow.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path_ = pattern;
  Write("CONFIG.RA", std::string(kConfigSize, '\0'));
  std::string exitInfo(kExitInfoSize, '\0');
  if (!localCall) {
    // 0x60 is 96 and 0x09 in the high byte is 9 * 256 = 2304, together 2400. A local call leaves
    // both bytes 0.
    exitInfo[0] = '\x60';  // 2400 bps, little-endian
    exitInfo[1] = '\x09';
  }
  Write("EXITINFO.BBS", exitInfo);
}

DoorDirectory::~DoorDirectory() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void DoorDirectory::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("writing " + PathOf(name));
}

// A missing file reads as an empty string, just like an empty one; Exists tells them apart.
std::string DoorDirectory::Read(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool DoorDirectory::Exists(std::string_view name) const { return fs::exists(PathOf(name)); }

void DoorDirectory::Remove(std::string_view name) const { fs::remove(PathOf(name)); }

DoorSession::DoorSession(const DoorDirectory& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, bool rawConsole) {
  Start(dir, args, env, rawConsole);
}

// Port parameter 2 makes the door use FOSSIL_COM2, which Start ties to the socket on descriptor 3.
DoorSession::DoorSession(const DoorDirectory& dir) {
  Start(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {}, true);
}

void DoorSession::Start(const DoorDirectory& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& env, bool rawConsole) {
  int pair[2];
  // Close-on-exec matters for the test's end: a door that inherited it would hold its own line
  // open and never see HangUp.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  struct termios raw {};
  cfmakeraw(&raw);
  // Raw settings pass the door's bytes unchanged; a null pointer leaves the system's line mode,
  // which turns LF into CR LF on output.
  if (openpty(&ptyMaster_, &ptySlave_, nullptr, rawConsole ? &raw : nullptr, nullptr) != 0) {
    Fail("openpty");
  }
  SetCloseOnExec(ptyMaster_);
  SetCloseOnExec(ptySlave_);
  callerFd_ = pair[0];

  // Everything the child needs is built before the fork.
  std::string program = DoorProgram();
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v(*e);
    // Settings from the tester's own shell must not reach the door.
    if (v.starts_with("RA=") || v.starts_with("FOSSIL_COM")) continue;
    envText.emplace_back(v);
  }
  // The test's own settings come first: the door takes the first of a name.
  envText.insert(envText.end(), env.begin(), env.end());
  // These two are defaults: with FOSSIL_COM2=none in env, that entry stands earlier and wins over
  // fd:3.
  envText.push_back("RA=" + dir.Prefix());
  envText.push_back("FOSSIL_COM2=fd:3");
  std::vector<char*> argv{program.data()};
  std::vector<std::string> argText(args);
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // The pointers lead into envText, so nothing may be added to it from here on.
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string cwd = dir.Prefix();

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can take one, so setsid comes before
    // TIOCSCTTY.
    setsid();
    ioctl(ptySlave_, TIOCSCTTY, 0);
    // The copies made by dup2 lose close-on-exec. Descriptor 2 stays the test's own, which lets
    // StderrCapture see the door's messages.
    dup2(ptySlave_, 0);
    dup2(ptySlave_, 1);
    // dup2 of 3 onto itself would change nothing and leave close-on-exec set, so the flag is
    // cleared by hand.
    if (pair[1] == 3) {
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(pair[1], 3);
    }
    // An ignored signal stays ignored across exec, so the door gets the default back.
    signal(SIGPIPE, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    // _exit skips the test's exit handlers and buffered output; Wait reports 127 for a failed exec
    // and 126 for a failed chdir.
    _exit(127);
  }
  // While the test held this end too, the door's exit would not show as end of file on callerFd_.
  close(pair[1]);
  SetNonBlocking(callerFd_);
  SetNonBlocking(ptyMaster_);
}

DoorSession::~DoorSession() {
  // Still positive only if Wait has not collected the child.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {callerFd_, ptyMaster_, ptySlave_}) {
    if (fd >= 0) close(fd);
  }
}

void DoorSession::SendCaller(std::string_view bytes) {
  // Keys typed after the door has let the line go are lost, as on a real
  // line; what the door sent before that is still there to read.
  while (callerFd_ >= 0 && !bytes.empty()) {
    // MSG_NOSIGNAL turns a closed line into EPIPE instead of a SIGPIPE that would kill the test.
    ssize_t n = send(callerFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return;
    if (n < 0) Fail("write to the door");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DoorSession::PressLocal(std::string_view bytes) { WriteAll(ptyMaster_, bytes); }

void DoorSession::HangUp() {
  if (callerFd_ >= 0) close(callerFd_);
  callerFd_ = -1;
}

void DoorSession::StopSending() {
  // Only the sending half closes: the door reads an end of file, and its output can still be
  // collected.
  if (callerFd_ >= 0) shutdown(callerFd_, SHUT_WR);
}

void DoorSession::Signal(int signal) {
  // After Wait has collected the door, its process number may belong to another process.
  if (pid_ > 0) kill(pid_, signal);
}

void DoorSession::Pump(int timeoutMs) {
  // The terminal comes first so that a count of 1 leaves out a closed caller line.
  pollfd fds[2] = {{ptyMaster_, POLLIN, 0}, {callerFd_, POLLIN, 0}};
  nfds_t count = callerFd_ >= 0 ? 2 : 1;
  if (poll(fds, count, timeoutMs) < 0 && errno != EINTR) Fail("poll");
  ReadAvailable(ptyMaster_, local_);
  if (callerFd_ >= 0 && !ReadAvailable(callerFd_, caller_)) HangUp();
}

bool DoorSession::WaitForCaller(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (caller_.find(text) == std::string::npos) {
    // Checked after the search, so text that arrived together with the close is still found.
    if (MsLeft(deadline) == 0 || callerFd_ < 0) return false;
    Pump(std::min(MsLeft(deadline), 50));
  }
  return true;
}

bool DoorSession::WaitForLocal(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (local_.find(text) == std::string::npos) {
    if (MsLeft(deadline) == 0) return false;
    Pump(std::min(MsLeft(deadline), 50));
  }
  return true;
}

int DoorSession::Wait(int timeoutMs) {
  // A repeated call returns the stored code.
  if (pid_ <= 0) return exitCode_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0 && errno != EINTR) Fail("waitpid");
    if (MsLeft(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      Pump(0);
      return exitCode_ = -1;
    }
    // Reading while waiting keeps the door from blocking on a full socket or terminal buffer.
    Pump(std::min(MsLeft(deadline), 20));
  }
  pid_ = -1;
  // The door has ended: all it wrote is already waiting on both sides.
  Pump(0);
  if (WIFEXITED(status)) return exitCode_ = WEXITSTATUS(status);
  // A door ended by SIGKILL (9) gives 137, as in a shell; -1 is left for the timeout.
  return exitCode_ = 128 + WTERMSIG(status);
}

}  // namespace e2e
