// A program run as a board runs its door, with every side of it held by the
// benchmark: the caller on a socketpair (the door's descriptor 3) and the
// local console on a raw pseudo-terminal (standard input and output), or
// the caller on standard input and output as boards that hand the caller
// over that way do. The baselines run in the same places, so they face the
// same reader. The benchmark drains every side while it waits, so nothing
// ever blocks on a full console, and keeps what the caller and the console
// received.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/temp_dir.h"

namespace bench {

using Clock = std::chrono::steady_clock;

enum class CallerSide {
  kDescriptor3,      // a socket as descriptor 3, the console a pseudo-terminal
  kStandardStreams,  // a socket as standard input and output, no console
};

class DoorProcess {
 public:
  // Starts the program as `program 1 2 DIR/ DIR/` in dir, with RA naming
  // dir and the NAME=VALUE settings of env; FOSSIL_COM2 is fd:3 unless env
  // sets it.
  DoorProcess(const std::string& program, const platform::TempDir& dir,
              const std::vector<std::string>& env, CallerSide side = CallerSide::kDescriptor3);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Stands fd in for the caller's side (the master of a pseudo-terminal
  // the door opens as its line); the socket is closed.
  void UseCallerSide(int fd);

  void SendCaller(std::string_view bytes);
  // Drains every side until done() holds; false when the deadline passed
  // first or the caller's side closed.
  bool WaitUntil(const std::function<bool()>& done, Clock::time_point deadline);
  const std::string& Caller() const { return caller_; }
  const std::string& Console() const { return console_; }
  // Whether the program has not ended.
  bool Running();

  // Ends the program with SIGTERM, as a board ends a door, and reaps it,
  // draining every side; false when it did not end by the deadline. The
  // usage is the program's own.
  bool Stop(Clock::time_point deadline, rusage& usage);

 private:
  // Reads what every side holds, waiting at most timeoutMs for some.
  void Pump(int timeoutMs);

  pid_t pid_ = -1;
  int caller_fd_ = -1;   // -1 once found closed
  int console_fd_ = -1;  // -1 once found closed, or when there is none
  std::string caller_;
  std::string console_;
};

}  // namespace bench
