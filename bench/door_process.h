// A door run as a board starts it, with both of its sides held by the
// benchmark: the caller on a socketpair (descriptor 3, raw or telnet)
// and the local console on a raw pseudo-terminal. The benchmark drains both
// sides as it waits, so the door never blocks on a full console, and counts
// what the caller received.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "testing/door_child.h"
#include "testing/temp_dir.h"

namespace bench {

using Clock = std::chrono::steady_clock;

class DoorProcess {
 public:
  // Starts the door program on node 1, port 2, with every file in dir and
  // the caller's socket as FOSSIL_COM2=<line> ("fd:3" or "telnet:3").
  DoorProcess(const std::string& program, const platform::TempDir& dir, const std::string& line);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return door_.pid; }
  void SendCaller(std::string_view bytes);

  // Reads both sides until the caller has received `total` bytes since the
  // start; false when they did not come by the deadline or the line closed.
  bool WaitForCallerBytes(std::size_t total, Clock::time_point deadline);
  const std::string& Caller() const { return caller_; }

  // Waits for the door to end, draining both sides; false when it did not
  // end by the deadline (it is then killed). The usage is the door's own.
  bool Wait(Clock::time_point deadline, int& exitCode, rusage& usage);

 private:
  // Reads what both sides hold, waiting at most timeoutMs for some.
  void Pump(int timeoutMs);

  e2e::DoorChild door_;  // a side is -1 once it was found closed
  std::string caller_;
};

}  // namespace bench
