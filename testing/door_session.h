// A run of the built door with both of its sides under the test's control:
// the caller on a socketpair, handed to the door as descriptor 3 (port 2,
// FOSSIL_COM2=fd:3), and the local console on a pseudo-terminal, which is
// the door's standard input and output. The test sends keys to either side,
// waits for bytes with generous timeouts and collects the exit code.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/door_child.h"
#include "testing/temp_dir.h"

namespace e2e {

// A temporary door directory with the board's host files of a remote call
// (connect speed 2400) or a local one (0); the test adds the control, screen
// and entries files. It is removed at the end of the test.
class DoorDirectory : public platform::TempDir {
 public:
  explicit DoorDirectory(bool localCall = false) { WriteHostFiles(*this, localCall ? 0 : 2400); }
};

class DoorSession {
 public:
  // Starts build/bin/door (PELNIX_BIN) as StartDoor does: the extra
  // NAME=VALUE settings override the defaults (FOSSIL_COM2=telnet:3 instead
  // of fd:3), rawConsole false leaves the console in line mode, and
  // keepBoardsEnd keeps the door's end of the caller's socket (BoardsEnd).
  DoorSession(const DoorDirectory& dir, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, bool rawConsole = true,
              bool keepBoardsEnd = false);
  // The usual call: node 1, port 2, both files in the directory.
  explicit DoorSession(const DoorDirectory& dir);
  // Starts another program the same way, one that becomes the door (the
  // bridge, which replaces itself with it, or a shell that starts it).
  DoorSession(const std::string& program, const DoorDirectory& dir,
              const std::vector<std::string>& args, const std::vector<std::string>& env = {},
              bool rawConsole = true);
  ~DoorSession();
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  // Sends nothing once the door has let the line go.
  void SendCaller(std::string_view bytes);
  void PressLocal(std::string_view bytes);
  // The caller hangs up: the door's side of the socket sees its peer close.
  void HangUp();
  // The caller stops sending, which the door sees as a hang-up, while the
  // test still reads whatever the door sends after it.
  void StopSending();
  // Sends the door a signal (SIGKILL, SIGTERM, SIGHUP).
  void Signal(int signal);
  // The slave side of the local console, for its terminal settings.
  int LocalTerminal() const { return door_.consoleSlave; }
  // The door's process, for what the system says about it.
  pid_t Pid() const { return door_.pid; }
  // The door's end of the caller's socket as the board holds it, -1 unless
  // kept.
  int BoardsEnd() const { return door_.board; }

  // Reads until everything received so far on that side contains the text;
  // false when it has not come within the time.
  bool WaitForCaller(std::string_view text, int timeoutMs = 30000);
  bool WaitForLocal(std::string_view text, int timeoutMs = 30000);
  // Reads (as the waits above do) until done() holds; false when it did not
  // within the time.
  bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000);
  // The caller stops reading what the door sends (true), so the door's
  // sends fill the line, or reads again (false). The local screen is still
  // read.
  void HoldCallerReading(bool held) { callerHeld_ = held; }

  // Waits for the door to end and reads what is left on both sides. The
  // exit code, 128 + the signal for a door killed by one, or -1 when it did
  // not end within the time (it is then killed).
  int Wait(int timeoutMs = 60000);

  const std::string& Caller() const { return caller_; }
  const std::string& Local() const { return local_; }

 private:
  // Reads what is waiting on both sides, waiting at most that long for some.
  void Pump(int timeoutMs);

  DoorChild door_;  // its caller is -1 once the test has hung up
  int exitCode_ = -1;
  bool callerHeld_ = false;
  std::string caller_;
  std::string local_;
};

}  // namespace e2e
