// The door start of door_child.h: the caller's socket as descriptor 3 and
// the slave side of a pseudo-terminal as standard input and output and the
// door's controlling terminal, started by the one child launcher.
#include "testing/door_child.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/tools/child_process.h"

namespace e2e {
namespace {

// Reads errno, so it must follow the failed call directly, before another call can overwrite it.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Both setters read the present flags first and add to them, so flags already set stay.
void SetCloseOnExec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

void WriteHostFiles(const platform::TempDir& dir, uint16_t connectSpeed) {
  dir.Write("CONFIG.RA", std::string(kConfigRecordSize, '\0'));
  std::string exitInfo(kExitInfoRecordSize, '\0');
  exitInfo[0] = static_cast<char>(connectSpeed & 0xFF);  // little-endian
  exitInfo[1] = static_cast<char>(connectSpeed >> 8);
  dir.Write("EXITINFO.BBS", exitInfo);
}

std::vector<std::string> DoorEnvironment(const platform::TempDir& dir,
                                         const std::vector<std::string>& env) {
  std::vector<std::string> settings = {"RA=" + dir.Prefix(), "FOSSIL_COM2=fd:3"};
  settings.insert(settings.end(), env.begin(), env.end());
  return platform::InheritedEnvironment(
      {"RA", "FOSSIL_COM*", "LANG", "LC_*", "PELNIX_LOCAL_CHARSET"}, settings);
}

DoorChild StartDoor(const std::string& program, const std::vector<std::string>& args,
                    const platform::TempDir& dir, const std::vector<std::string>& env,
                    bool rawConsole, bool keepBoardsEnd) {
  DoorChild door;
  int pair[2];
  // Both ends close on exec, so the door gets its own end only as descriptor 3. Were the caller's
  // end to leak into the door too, closing it in the test would not look like a hang-up.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&door.consoleMaster, &door.consoleSlave, nullptr, rawConsole ? &raw : nullptr,
              nullptr) != 0) {
    Fail("openpty");
  }
  // openpty has no close-on-exec option, so the flag is set afterwards on each side.
  SetCloseOnExec(door.consoleMaster);
  SetCloseOnExec(door.consoleSlave);
  door.caller = pair[0];

  platform::ChildPlan plan;
  plan.program = program;
  plan.args = args;
  plan.environment = DoorEnvironment(dir, env);
  plan.directory = dir.Path();
  // Standard error stays the test's, so a door's complaint shows in its log.
  plan.descriptors = {{0, door.consoleSlave}, {1, door.consoleSlave}, {3, pair[1]}};
  plan.controllingTerminal = 0;
  door.pid = platform::StartChild(plan);
  if (door.pid < 0) Fail("fork");
  // Once the test's copy is closed, the caller's end reads end of file when the door lets go of
  // its own. A kept copy holds the connection open beyond that.
  if (keepBoardsEnd) {
    door.board = pair[1];
  } else {
    close(pair[1]);
  }
  // The slave side is left blocking: the door's standard input and output share its open file
  // description, so the flag would change them too.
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
    // An empty but open descriptor gives true. End of file gives false, as does another error,
    // such as EIO from a terminal with no open slave side.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace e2e
