// A program run as a board runs its door, with every side of it held by the
// benchmark: the caller on a socketpair (the door's descriptor 3) and the
// local console on a raw pseudo-terminal (standard input and output), or
// the caller on standard input and output as boards that hand the caller
// over that way do. The baselines run in the same places, so they face the
// same readers. The console is drained all the time by a reader thread of
// its own, as a sysop's screen is a reader apart from the caller: the
// program never blocks on a full console, and reading the console never
// holds up reading the caller, whose side the benchmark reads while it
// waits. Both keep what they received.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/temp_dir.h"

namespace bench {

using Clock = std::chrono::steady_clock;

enum class CallerSide {
  kDescriptor3,      // a socket as descriptor 3, the console a pseudo-terminal
  kStandardStreams,  // a socket as standard input and output, no console
  kNullConsole,      // a socket as descriptor 3, /dev/null as the console both ways
};

// A pseudo-terminal whose slave the door opens by name as its line
// (FOSSIL_COM2=path); the benchmark keeps both sides open, so the line's
// carrier stays present. The master goes to the door's DoorProcess
// (UseCallerSide), which closes it.
struct PseudoTerminalLine {
  PseudoTerminalLine();
  ~PseudoTerminalLine();
  PseudoTerminalLine(const PseudoTerminalLine&) = delete;
  PseudoTerminalLine& operator=(const PseudoTerminalLine&) = delete;
  int master = -1;
  int slave = -1;
  std::string path;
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
  // Types on the console's keyboard (its pseudo-terminal), as a caller on
  // standard input does.
  void SendConsole(std::string_view bytes);
  // Reads the caller's side until done() holds, checked again whenever
  // either side received more; false when the deadline passed first or the
  // caller's side closed.
  bool WaitUntil(const std::function<bool()>& done, Clock::time_point deadline);
  const std::string& Caller() const { return caller_; }
  // The caller's side, for a benchmark that waits on many programs at once
  // and then reads the ones it found readable with ReadCaller; -1 once it
  // was found closed.
  int CallerFd() const { return caller_fd_; }
  // Reads what the caller's side holds now, without waiting.
  void ReadCaller() { Pump(0); }
  // What the console received so far: a copy, as its reader goes on adding.
  std::string Console() const;
  // Whether the program has not ended.
  bool Running();

  // Ends the program with SIGTERM, as a board ends a door, and reaps it,
  // reading the caller's side meanwhile (the console's reader goes on by
  // itself); false when it did not end by the deadline. The usage is the
  // program's own.
  bool Stop(Clock::time_point deadline, rusage& usage);

 private:
  // Reads what the caller's side holds, waiting at most timeoutMs for it or
  // for news from the console's reader.
  void Pump(int timeoutMs);
  // Writes the bytes to that side (its descriptor, -1 once found closed),
  // reading both sides while it is full.
  void Send(const int& fd, const char* side, std::string_view bytes);
  // Ends the program and the console's reader and closes every side.
  void Release();
  // The console's reader: blocked in poll without a timeout until the
  // console has bytes, the console closes or the destructor stops it.
  void ReadConsole();

  pid_t pid_ = -1;
  int caller_fd_ = -1;   // -1 once found closed
  int console_fd_ = -1;  // -1 when there is none; the reader's until it is joined
  int stop_fd_ = -1;     // eventfd: the destructor's word to the reader to end
  int arrived_fd_ = -1;  // eventfd: the reader's word that the console received more
  std::string caller_;

  mutable std::mutex console_mutex_;
  // Guarded by console_mutex_.
  std::string console_;
  bool arrival_told_ = false;  // arrived_fd_ holds a word not yet taken
  std::string console_error_;  // why the reader stopped early, for Pump to report

  std::thread console_reader_;
};

}  // namespace bench
