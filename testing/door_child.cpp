// The door start of door_child.h: fork and exec with the caller's socket as
// descriptor 3 and the slave side of a pseudo-terminal as standard input and
// output. Everything the child needs is built before the fork.
#include "testing/door_child.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "testing/exec_texts.h"

extern char** environ;

namespace e2e {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

void WriteHostFiles(const platform::TempDir& dir, uint16_t connectSpeed) {
  dir.Write("CONFIG.RA", std::string(kConfigSize, '\0'));
  std::string exitInfo(kExitInfoSize, '\0');
  exitInfo[0] = static_cast<char>(connectSpeed & 0xFF);  // little-endian
  exitInfo[1] = static_cast<char>(connectSpeed >> 8);
  dir.Write("EXITINFO.BBS", exitInfo);
}

DoorChild StartDoor(const std::string& program, const std::vector<std::string>& args,
                    const platform::TempDir& dir, const std::vector<std::string>& env,
                    bool rawConsole) {
  DoorChild door;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&door.consoleMaster, &door.consoleSlave, nullptr, rawConsole ? &raw : nullptr,
              nullptr) != 0) {
    Fail("openpty");
  }
  SetCloseOnExec(door.consoleMaster);
  SetCloseOnExec(door.consoleSlave);
  door.caller = pair[0];

  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view v(*e);
    if (v.starts_with("RA=") || v.starts_with("FOSSIL_COM")) continue;
    envText.emplace_back(v);
  }
  envText.insert(envText.end(), env.begin(), env.end());
  envText.push_back("RA=" + dir.Prefix());
  envText.push_back("FOSSIL_COM2=fd:3");
  // The program's path is taken before the child changes directory.
  const std::string path = std::filesystem::absolute(program).string();
  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv = ExecTexts(argText);
  std::vector<char*> envp = ExecTexts(envText);
  const std::string& cwd = dir.Path();

  door.pid = fork();
  if (door.pid < 0) Fail("fork");
  if (door.pid == 0) {
    setsid();
    ioctl(door.consoleSlave, TIOCSCTTY, 0);
    dup2(door.consoleSlave, 0);
    dup2(door.consoleSlave, 1);
    // dup2 clears close-on-exec on the copy, but does nothing when the
    // socket already is descriptor 3.
    if (pair[1] == 3) {
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(pair[1], 3);
    }
    signal(SIGPIPE, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(pair[1]);
  SetNonBlocking(door.caller);
  SetNonBlocking(door.consoleMaster);
  return door;
}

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

int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace e2e
