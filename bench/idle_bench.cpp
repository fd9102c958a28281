// The cost of waiting: wake-ups per second and CPU of doors that wait at
// their entry field, against processes blocked in poll without a timeout
// (poll_blocked.cpp) on the same kind of socket. One door and 32 doors
// with a socket caller, a local call at the sysop's terminal, a local call
// on standard input, a pseudo-terminal as the line (a terminal without
// modem lines), and a serial line with DCD when one is named. Every
// process is started first and waits through all rounds; each round counts
// the baselines over one window, then the doors over the next.
// Usage: idle_bench BIN_DIR [--quick] [--head] [--serial DEVICE]
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/door_files.h"
#include "bench/door_process.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "testing/temp_dir.h"

namespace {

using bench::Clock;
using bench::DoorProcess;

constexpr int kManyDoors = 32;
constexpr uint16_t kRemoteSpeed = 38400;

// A set of processes counted together over a window.
struct Group {
  std::vector<std::unique_ptr<platform::TempDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> processes;
  std::vector<double> wakeupsPerSecond;  // per process, one value a round
  std::vector<double> cpuPercent;        // of one core, all of them, one value a round
};

struct Counters {
  long long wakeups = 0;
  double cpuSeconds = 0;
};

Counters Read(Group& group) {
  Counters c;
  for (auto& p : group.processes) {
    if (!p->Running()) bench::Fail("a waiting process ended");
    c.wakeups += bench::Wakeups(p->Pid());
    c.cpuSeconds += bench::CpuSeconds(p->Pid());
  }
  return c;
}

// Counts every group over the same window.
void CountWindow(const std::vector<Group*>& groups, std::chrono::milliseconds window) {
  std::vector<Counters> before;
  for (Group* g : groups) before.push_back(Read(*g));
  const auto start = Clock::now();
  std::this_thread::sleep_for(window);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    Counters after = Read(*groups[i]);
    const double n = static_cast<double>(groups[i]->processes.size());
    groups[i]->wakeupsPerSecond.push_back(static_cast<double>(after.wakeups - before[i].wakeups) /
                                          n / seconds);
    groups[i]->cpuPercent.push_back((after.cpuSeconds - before[i].cpuSeconds) / seconds * 100);
  }
}

// A door (or baseline) in a directory of its own, waiting once it is
// started: a door has drawn its field on the side where the screen goes.
DoorProcess& Start(Group& group, const std::string& program, uint16_t speed,
                   const std::vector<std::string>& env,
                   bench::CallerSide side = bench::CallerSide::kDescriptor3) {
  group.dirs.push_back(std::make_unique<platform::TempDir>());
  bench::WriteDoorFiles(*group.dirs.back(), bench::ScreenArt(2000), speed);
  group.processes.push_back(std::make_unique<DoorProcess>(program, *group.dirs.back(), env, side));
  return *group.processes.back();
}

void WaitForField(DoorProcess& door, bool onConsole) {
  const std::string field = bench::FieldStart();
  auto drawn = [&] {
    const std::string& seen = onConsole ? door.Console() : door.Caller();
    return seen.size() >= field.size() &&
           seen.compare(seen.size() - field.size(), field.size(), field) == 0;
  };
  if (!door.WaitUntil(drawn, Clock::now() + std::chrono::seconds(60))) {
    bench::Fail("a door did not reach its entry field");
  }
}

// The serial device named for the DCD figure, held open for the whole run:
// it must have modem lines and a raised DCD, or the door would watch it as
// a terminal without them (or end at once). Held open, so the benchmark's
// close comes after the door's, which leaves hang-up-on-close cleared.
struct SerialCheck {
  explicit SerialCheck(const std::string& path) {
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) bench::Fail("cannot open " + path);
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) bench::Fail(path + " has no modem lines");
    if ((bits & TIOCM_CAR) == 0) bench::Fail("DCD is not raised on " + path);
  }
  ~SerialCheck() { close(fd); }
  int fd = -1;
};

struct Subject {
  const char* figure;
  Group* group;
  Group* baseline;
};

void PrintWakeups(const Subject& s, const std::string& goalText, double goalPerSecond,
                  bool zeroGoal) {
  const std::vector<double> excess =
      bench::Excess(s.group->wakeupsPerSecond, s.baseline->wakeupsPerSecond);
  const bench::Spread door = bench::SpreadOf(s.group->wakeupsPerSecond);
  const bench::Spread over = bench::SpreadOf(excess);
  // A goal of 0 is met when the door woke no more than the blocked process in
  // every round: a timer longer than the window must not hide in the median.
  const bool met = zeroGoal ? over.max <= 0 : door.median <= goalPerSecond;
  bench::PrintRow({s.figure, bench::Fixed(door.median, 2) + "/s",
                   bench::Fixed(bench::SpreadOf(s.baseline->wakeupsPerSecond).median, 2) +
                       "/s, blocked in poll",
                   bench::ExcessText(over, 2, "/s"), goalText, bench::Judge(met)});
}

void PrintCpu(const Subject& s, const std::string& goalText, double goalPercent) {
  const bench::Spread door = bench::SpreadOf(s.group->cpuPercent);
  const bench::Spread over =
      bench::SpreadOf(bench::Excess(s.group->cpuPercent, s.baseline->cpuPercent));
  bench::PrintRow(
      {s.figure, bench::Fixed(door.median, 4) + "% of a core",
       bench::Fixed(bench::SpreadOf(s.baseline->cpuPercent).median, 4) + "%, blocked in poll",
       bench::ExcessText(over, 4, "%"), goalText,
       goalText.empty() ? bench::Verdict::kNoGoal : bench::Judge(door.median <= goalPercent)});
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    // --serial DEVICE is taken out before the common options are read.
    std::string serial;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--serial" && i + 1 < argc) {
        serial = argv[++i];
      } else {
        rest.push_back(argv[i]);
      }
    }
    const bench::Options options =
        bench::ParseOptions(static_cast<int>(rest.size()), rest.data(),
                            "idle_bench BIN_DIR [--quick] [--head] [--serial DEVICE]");
    const int rounds = options.quick ? 3 : 5;
    const auto window = std::chrono::milliseconds(options.quick ? 1000 : 2000);
    const std::string door = options.bin + "/door";
    const std::string blocked = options.bin + "/poll_blocked";

    Group oneBlocked, manyBlocked, oneDoor, manyDoors, localTerminal, localStdin, ptyLine, dcdLine;
    Start(oneBlocked, blocked, kRemoteSpeed, {});
    for (int i = 0; i < kManyDoors; ++i) Start(manyBlocked, blocked, kRemoteSpeed, {});
    WaitForField(Start(oneDoor, door, kRemoteSpeed, {}), false);
    for (int i = 0; i < kManyDoors; ++i)
      WaitForField(Start(manyDoors, door, kRemoteSpeed, {}), false);
    WaitForField(Start(localTerminal, door, 0, {}), true);
    WaitForField(
        Start(localStdin, door, 0, {"FOSSIL_COM2=none"}, bench::CallerSide::kStandardStreams),
        false);
    bench::PseudoTerminalLine pty;
    DoorProcess& ptyDoor = Start(ptyLine, door, kRemoteSpeed, {"FOSSIL_COM2=" + pty.path});
    ptyDoor.UseCallerSide(pty.master);
    WaitForField(ptyDoor, false);
    // A serial device's far side is not the benchmark's: the door's field is
    // seen on its console.
    std::unique_ptr<SerialCheck> serialCheck;
    if (!serial.empty()) {
      serialCheck = std::make_unique<SerialCheck>(serial);
      WaitForField(Start(dcdLine, door, kRemoteSpeed, {"FOSSIL_COM2=" + serial}), true);
    }

    std::vector<Group*> baselines = {&oneBlocked, &manyBlocked};
    std::vector<Group*> doors = {&oneDoor, &manyDoors, &localTerminal, &localStdin, &ptyLine};
    if (!serial.empty()) doors.push_back(&dcdLine);
    for (int r = 0; r < rounds; ++r) {
      CountWindow(baselines, window);
      CountWindow(doors, window);
    }

    PrintWakeups({"Wake-ups/s, 1 door waiting, socket caller", &oneDoor, &oneBlocked}, "0", 0,
                 true);
    PrintCpu({"CPU, 1 door waiting, socket caller", &oneDoor, &oneBlocked}, "", 0);
    PrintWakeups({"Wake-ups/s of each of 32 doors waiting, socket", &manyDoors, &manyBlocked}, "0",
                 0, true);
    PrintCpu({"CPU, 32 doors waiting, socket callers, in all", &manyDoors, &manyBlocked},
             "<= 0.05%", 0.05);
    PrintWakeups({"Wake-ups/s, local call at the sysop's terminal", &localTerminal, &oneBlocked},
                 "0", 0, true);
    PrintWakeups({"Wake-ups/s, local call on standard input", &localStdin, &oneBlocked}, "0", 0,
                 true);
    PrintWakeups({"Wake-ups/s, pseudo-terminal line (no modem lines)", &ptyLine, &oneBlocked}, "0",
                 0, true);
    if (!serial.empty()) {
      PrintWakeups({"Wake-ups/s, serial line with DCD", &dcdLine, &oneBlocked}, "<= 1", 1, false);
    } else {
      bench::PrintRow({"Wake-ups/s, serial line with DCD", "not measurable here",
                       "no serial line with DCD", "give one: run.sh --serial DEV", "<= 1",
                       bench::Verdict::kNotMeasured});
    }
  });
}
