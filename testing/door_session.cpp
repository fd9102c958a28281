// The door run of door_session.h over StartDoor. The test keeps the
// terminal's slave side open too, so nothing the door wrote is lost when it
// exits before the test has read it.
#include "testing/door_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "platform/tools/child_process.h"
#include "testing/run_program.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Repeats after a partial write until all bytes are taken. The master is non-blocking, so a full
// terminal buffer throws here instead of waiting for the door to read.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("write to the door");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

DoorSession::DoorSession(const DoorDirectory& dir, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, bool rawConsole, bool keepBoardsEnd)
    : door_(StartDoor(ProgramPath("door"), args, dir, env, rawConsole, keepBoardsEnd)) {}

DoorSession::DoorSession(const DoorDirectory& dir)
    : DoorSession(dir, {"1", "2", dir.Prefix(), dir.Prefix()}) {}

DoorSession::DoorSession(const std::string& program, const DoorDirectory& dir,
                         const std::vector<std::string>& args, const std::vector<std::string>& env,
                         bool rawConsole)
    : door_(StartDoor(program, args, dir, env, rawConsole)) {}

// Wait sets the pid to -1 once the door is gone, so a number the system may have given to another
// process is not killed here.
DoorSession::~DoorSession() {
  if (door_.pid > 0) platform::KillChild(door_.pid);
  for (int fd : {door_.caller, door_.consoleMaster, door_.consoleSlave, door_.board}) {
    if (fd >= 0) close(fd);
  }
}

void DoorSession::SendCaller(std::string_view bytes) {
  // Keys typed after the door has let the line go are lost, as on a real
  // line; what the door sent before that is still there to read.
  while (door_.caller >= 0 && !bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed line into EPIPE, where SIGPIPE would end the test
    // itself.
    ssize_t n = send(door_.caller, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return;
    if (n < 0) Fail("write to the door");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DoorSession::PressLocal(std::string_view bytes) { WriteAll(door_.consoleMaster, bytes); }

// The -1 keeps Pump from polling a closed descriptor and the destructor from closing it twice; a
// second call does nothing.
void DoorSession::HangUp() {
  if (door_.caller >= 0) close(door_.caller);
  door_.caller = -1;
}

// Only the sending half is shut, so the descriptor stays open and Pump goes on filling caller_.
void DoorSession::StopSending() {
  if (door_.caller >= 0) shutdown(door_.caller, SHUT_WR);
}

void DoorSession::Signal(int signal) {
  if (door_.pid > 0) kill(door_.pid, signal);
}

// Waits for either side to have something, then drains both. The console's result is ignored,
// since the slave side held open here keeps the master from ending; the end of the caller's line
// becomes a HangUp.
void DoorSession::Pump(int timeoutMs) {
  const bool readCaller = door_.caller >= 0 && !callerHeld_;
  pollfd fds[2] = {{door_.consoleMaster, POLLIN, 0}, {door_.caller, POLLIN, 0}};
  // The caller's entry is second so that a count of 1 leaves it out when it is closed or held.
  nfds_t count = readCaller ? 2 : 1;
  if (poll(fds, count, timeoutMs) < 0 && errno != EINTR) Fail("poll");
  ReadAvailable(door_.consoleMaster, &local_);
  if (readCaller && !ReadAvailable(door_.caller, &caller_)) HangUp();
}

// Searches everything received since the start, so text that came before the call counts at once.
// The search precedes the checks for time and a closed line, so the last bytes read still count.
bool DoorSession::WaitForCaller(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (caller_.find(text) == std::string::npos) {
    if (MsLeft(deadline) == 0 || door_.caller < 0) return false;
    Pump(std::min(MsLeft(deadline), 50));
  }
  return true;
}

bool DoorSession::WaitForLocal(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (local_.find(text) == std::string::npos) {
    // A closed caller's line does not end this wait, since the door may still write to its local
    // screen.
    if (MsLeft(deadline) == 0) return false;
    Pump(std::min(MsLeft(deadline), 50));
  }
  return true;
}

bool DoorSession::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (MsLeft(deadline) == 0) return false;
    // done() may look at something poll cannot see, such as a file, so it is asked again after 20
    // ms at most even when no bytes arrive.
    Pump(std::min(MsLeft(deadline), 20));
  }
  return true;
}

// Keeps pumping while the door runs, as a door blocked on a full line or terminal could not
// finish. A later call returns the stored code.
int DoorSession::Wait(int timeoutMs) {
  if (door_.pid <= 0) return exitCode_;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  platform::ChildEnd end;
  while (!(end = platform::WaitForChild(door_.pid, 0)).ended) {
    if (MsLeft(deadline) == 0) {
      platform::KillChild(door_.pid);
      door_.pid = -1;
      Pump(0);
      return exitCode_ = -1;
    }
    Pump(std::min(MsLeft(deadline), 20));
  }
  door_.pid = -1;
  // The door has ended: all it wrote is already waiting on both sides.
  Pump(0);
  // A door ended by SIGTERM (15) gives 143, one ended by SIGKILL (9) gives 137.
  return exitCode_ = end.signal != 0 ? 128 + end.signal : end.exitCode;
}

}  // namespace e2e
