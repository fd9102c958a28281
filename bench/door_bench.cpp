// The door's benchmarks, each against a door started as a board starts it
// (door_process.h): the CPU a door uses while it waits for a key, the echo
// latency of keys from a loopback caller, the time to deliver a 1 MiB
// screen file to the caller, and the door's peak memory while it shows it.
// Usage: door_bench BIN_DIR. Prints rows of the table run.sh heads.
#include <exception>
#include <string>
#include <vector>

#include "bench/door_process.h"
#include "bench/measure.h"
#include "testing/door_child.h"
#include "testing/temp_dir.h"

namespace {

using bench::Clock;

// The entry field: column 1, row 5, room for 255 characters, yellow.
constexpr char kControl[] = "1\r\n5\r\n255\r\n14\r\n";
constexpr int kFieldColumn = 1;
constexpr int kFieldRow = 5;
constexpr char kClearScreen[] = "\x1B[0m\x1B[2J";
constexpr char kFieldColour[] = "\x1B[1;33;40m";

constexpr std::size_t kBigScreenSize = 1 << 20;
constexpr auto kIdleTime = std::chrono::seconds(10);
constexpr int kKeys = 1000;
// Letters typed before as many backspaces take them back, so the field
// never fills and both kinds of echo are measured.
constexpr int kKeysPerRun = 100;

std::string GotoXY(int column, int row) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// Screen art of the given size: coloured rows of block characters, with no
// 0x1A so that all of it is shown.
std::string ScreenArt(std::size_t size) {
  static const char* const kColours[] = {"\x1B[1;31m", "\x1B[0;32m", "\x1B[1;34m", "\x1B[0;36m"};
  static const char kBlocks[] = "\xDB\xB2\xB1\xB0 ";
  std::string art;
  for (int line = 0; art.size() < size; ++line) {
    art += kColours[line % 4];
    for (int i = 0; i < 78; ++i) art += kBlocks[(i + line) % 5];
    art += "\r\n";
  }
  art.resize(size);
  return art;
}

// What the caller receives before the door waits for the first key.
std::string ScreenAndField(const std::string& screen) {
  return kClearScreen + screen + GotoXY(kFieldColumn, kFieldRow) + kFieldColour;
}

// The host files of a call at 38400 bps, and the door's own.
void WriteDoorFiles(const platform::TempDir& dir, const std::string& screen) {
  e2e::WriteHostFiles(dir, 38400);
  dir.Write("pelnix.ctl", kControl);
  dir.Write("pelnix.ans", screen);
  dir.Write("pelnix.dat", "");
}

// Enter on the empty field aborts, and the door ends after its two pauses.
void EndDoor(bench::DoorProcess& door, rusage& usage) {
  door.SendCaller("\r");
  int exitCode = -1;
  if (!door.Wait(Clock::now() + std::chrono::seconds(60), exitCode, usage) || exitCode != 0) {
    bench::Fail("the door did not end with exit code 0");
  }
}

// The lines a board hands its caller on: bytes as they are, and telnet.
struct LineKind {
  const char* setting;
  const char* name;
};
constexpr LineKind kRawSocket = {"fd:3", "raw socket"};
constexpr LineKind kTelnet = {"telnet:3", "telnet"};

void ScreenDelivery(const std::string& bin, const LineKind& line, bool reportMemory) {
  platform::TempDir dir;
  std::string screen = ScreenArt(kBigScreenSize);
  WriteDoorFiles(dir, screen);
  std::string expected = ScreenAndField(screen);

  auto start = Clock::now();
  bench::DoorProcess door(bin + "/door", dir, line.setting);
  if (!door.WaitForCallerBytes(expected.size(), start + std::chrono::seconds(300)) ||
      door.Caller().compare(0, expected.size(), expected) != 0) {
    bench::Fail("the caller did not receive the screen file intact");
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage{};
  EndDoor(door, usage);

  double rate = static_cast<double>(kBigScreenSize) / 1e6 / seconds;
  bench::PrintRow(std::string("1 MiB screen file to the caller, ") + line.name,
                  bench::Fixed(rate, 2) + " MB/s (" + bench::Fixed(seconds, 3) + " s)", ">= 1 MB/s",
                  rate >= 1.0);
  if (!reportMemory) return;
  double rss = bench::MaxRssMB(usage);
  bench::PrintRow("Peak memory, door showing the 1 MiB screen", bench::Fixed(rss, 2) + " MB",
                  "< 4 MB", rss < 4.0);
}

// Waits kIdleTime while the door waits for a key; the share of one core
// it used.
double IdleCpuPercent(bench::DoorProcess& door) {
  double cpuBefore = bench::CpuSeconds(door.Pid());
  auto start = Clock::now();
  // Nothing is expected: this only drains both sides until the time is up.
  if (door.WaitForCallerBytes(door.Caller().size() + 1, start + kIdleTime)) {
    bench::Fail("the door sent something while it waited for a key");
  }
  double cpuAfter = bench::CpuSeconds(door.Pid());
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return (cpuAfter - cpuBefore) / elapsed * 100.0;
}

// Types kKeys keys one at a time; the time from each send to its whole echo.
std::vector<double> EchoLatenciesMs(bench::DoorProcess& door) {
  std::vector<double> latencies;
  int count = 0;  // characters in the field
  for (int i = 0; i < kKeys; ++i) {
    bool typing = (i / kKeysPerRun) % 2 == 0;
    std::string key, echo;
    if (typing) {
      key = std::string(1, static_cast<char>('a' + i % 26));
      echo = key;
      ++count;
    } else {
      --count;
      key = "\b";
      echo =
          GotoXY(kFieldColumn + count, kFieldRow) + " " + GotoXY(kFieldColumn + count, kFieldRow);
    }
    std::size_t before = door.Caller().size();
    auto sent = Clock::now();
    door.SendCaller(key);
    if (!door.WaitForCallerBytes(before + echo.size(), sent + std::chrono::seconds(30)) ||
        door.Caller().compare(before, std::string::npos, echo) != 0) {
      bench::Fail("key " + std::to_string(i) + " was not echoed as expected");
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  }
  return latencies;
}

// A door that reaches its entry field; then, if asked, its idle CPU, and
// the echo latency.
void WaitingDoor(const std::string& bin, const LineKind& line, bool measureIdle) {
  platform::TempDir dir;
  std::string screen = ScreenArt(2000);
  WriteDoorFiles(dir, screen);
  std::string expected = ScreenAndField(screen);
  bench::DoorProcess door(bin + "/door", dir, line.setting);
  if (!door.WaitForCallerBytes(expected.size(), Clock::now() + std::chrono::seconds(60))) {
    bench::Fail("the door did not reach its entry field");
  }

  if (measureIdle) {
    double idle = IdleCpuPercent(door);
    bench::PrintRow("Idle CPU, door waiting for a key for 10 s",
                    bench::Fixed(idle, 3) + "% of a core", "< 0.5%", idle < 0.5);
  }

  std::vector<double> latencies = EchoLatenciesMs(door);
  double median = bench::Percentile(latencies, 0.5);
  double p99 = bench::Percentile(latencies, 0.99);
  bench::PrintRow(std::string("Echo, 1,000 keys, median / p99, ") + line.name,
                  bench::Fixed(median, 3) + " / " + bench::Fixed(p99, 3) + " ms", "p99 < 1 ms",
                  p99 < 1.0);
  rusage usage{};
  EndDoor(door, usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) bench::Fail("usage: door_bench BIN_DIR");
  std::string bin = argv[1];
  try {
    WaitingDoor(bin, kRawSocket, true);
    WaitingDoor(bin, kTelnet, false);
    ScreenDelivery(bin, kRawSocket, true);
    ScreenDelivery(bin, kTelnet, false);
  } catch (const std::exception& e) {
    bench::Fail(e.what());
  }
  return 0;
}
