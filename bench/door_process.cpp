// The door run of door_process.h, started as the end-to-end tests start it
// (testing/door_child.h). Only the door keeps the console's slave side open,
// so the benchmark sees the console close when the door ends.
#include "bench/door_process.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bench/measure.h"
#include "platform/child_process.h"
#include "testing/door_child.h"

namespace bench {

DoorProcess::DoorProcess(const std::string& program, const platform::TempDir& dir,
                         const std::string& line)
    : door_(e2e::StartDoor(program, {"1", "2", dir.Prefix(), dir.Prefix()}, dir,
                           {"FOSSIL_COM2=" + line}, /*rawConsole=*/true)) {
  close(door_.consoleSlave);
  door_.consoleSlave = -1;
}

DoorProcess::~DoorProcess() {
  if (door_.pid > 0) platform::KillChild(door_.pid);
  if (door_.caller >= 0) close(door_.caller);
  if (door_.consoleMaster >= 0) close(door_.consoleMaster);
}

void DoorProcess::SendCaller(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(door_.caller, bytes.data(), bytes.size());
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
  pollfd fds[2] = {{door_.consoleMaster, POLLIN, 0}, {door_.caller, POLLIN, 0}};
  nfds_t count = door_.caller >= 0 ? 2 : 1;
  if (door_.consoleMaster < 0) {
    fds[0] = fds[1];
    count = door_.caller >= 0 ? 1 : 0;
  }
  // With both sides closed the poll only waits out the time.
  if (poll(count > 0 ? fds : nullptr, count, timeoutMs) < 0 && errno != EINTR) Fail("poll");
  // The console's text is read only so that the door never waits for room.
  if (door_.consoleMaster >= 0 && !e2e::ReadAvailable(door_.consoleMaster, nullptr)) {
    close(door_.consoleMaster);
    door_.consoleMaster = -1;
  }
  if (door_.caller >= 0 && !e2e::ReadAvailable(door_.caller, &caller_)) {
    close(door_.caller);
    door_.caller = -1;
  }
}

bool DoorProcess::WaitForCallerBytes(std::size_t total, Clock::time_point deadline) {
  while (caller_.size() < total) {
    if (door_.caller < 0 || e2e::MsLeft(deadline) == 0) return false;
    Pump(e2e::MsLeft(deadline));
  }
  return true;
}

bool DoorProcess::Wait(Clock::time_point deadline, int& exitCode, rusage& usage) {
  for (;;) {
    const platform::ChildEnd end = platform::WaitForChild(door_.pid, 0);
    if (end.ended) {
      door_.pid = -1;
      usage = end.usage;
      exitCode = end.signal != 0 ? 128 + end.signal : end.exitCode;
      return true;
    }
    if (e2e::MsLeft(deadline) == 0) return false;
    Pump(std::min(e2e::MsLeft(deadline), 5));
  }
}

}  // namespace bench
