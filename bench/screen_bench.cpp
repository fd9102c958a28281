// The 1 MiB screen: the time from the start of a door (its exec) to the
// arrival of the screen file's last byte at the caller, and the door's CPU
// over the run, against `cat` of the same file into the same kind of
// reader, against screen_copy (screen_copy.cpp), which shows the file on
// the console and to the caller as the door does, and against the door
// built from an earlier commit (BASE_DOOR), on a raw socket, a telnet line
// and a pseudo-terminal line, round by round; and the door's peak memory
// while it shows the screen.
// Usage: screen_bench BIN_DIR --base BASE_DOOR [--quick] [--head]
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/door_files.h"
#include "bench/door_process.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "platform/tools/child_process.h"
#include "testing/door_child.h"
#include "testing/temp_dir.h"

namespace {

using bench::Clock;

constexpr std::size_t kScreenSize = 1 << 20;
constexpr auto kRunLimit = std::chrono::seconds(120);

double SecondsBetween(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

double SecondsSince(Clock::time_point start) { return SecondsBetween(start, Clock::now()); }

// Reads the socket until the screen has arrived behind whatever comes
// first (the door's clear-screen sequence, a telnet negotiation), found by
// its first line; gives when its last byte arrived, and fails when the
// socket ends first or the bytes differ.
Clock::time_point ReadScreen(int fd, const std::string& screen, const std::string& who) {
  const std::string head = screen.substr(0, screen.find('\n') + 1);
  std::string received;
  std::vector<char> buffer(1 << 16);
  std::size_t at = std::string::npos;
  while (at == std::string::npos || received.size() < at + screen.size()) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) bench::Fail("the screen did not arrive from " + who);
    received.append(buffer.data(), static_cast<std::size_t>(n));
    if (at == std::string::npos) at = received.find(head);
  }
  const auto arrived = Clock::now();
  if (received.compare(at, screen.size(), screen) != 0) {
    bench::Fail("the screen from " + who + " did not arrive intact");
  }
  return arrived;
}

// cat of the file with its standard output on a socket; the seconds from
// the start to the arrival of its last byte.
double CatSeconds(const std::string& file, const std::string& expected) {
  const auto start = Clock::now();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) bench::Fail("socketpair");
  platform::ChildPlan plan;
  plan.program = "cat";
  plan.args = {file};
  plan.environment = platform::InheritedEnvironment({}, {});
  plan.descriptors = {{1, pair[1]}};
  const pid_t pid = platform::StartChild(plan);
  close(pair[1]);
  if (pid < 0) bench::Fail("fork");
  const double seconds = SecondsBetween(start, ReadScreen(pair[0], expected, "cat"));
  close(pair[0]);
  platform::WaitForChild(pid, platform::kWaitWithoutLimit);
  return seconds;
}

// One showing of the screen: the seconds from the program's start to the
// arrival of the screen's last byte at the caller, and the program's CPU
// (user and system) over its whole run.
struct Shown {
  double seconds = 0;
  double cpu = 0;
};

double CpuOf(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The kinds of caller line the screen is shown on.
enum class ScreenLine { kRaw, kTelnet, kPseudoTerminal };

// The program started as a board starts the door, with the caller on the
// line, and ended once the screen has arrived. With peakMB, its peak
// memory in MB is kept there when it is the largest yet.
Shown ShowScreen(const std::string& program, const platform::TempDir& dir, ScreenLine line,
                 const std::string& screen, double* peakMB) {
  std::unique_ptr<bench::PseudoTerminalLine> pty;
  std::string choice = line == ScreenLine::kTelnet ? "telnet:3" : "fd:3";
  if (line == ScreenLine::kPseudoTerminal) {
    pty = std::make_unique<bench::PseudoTerminalLine>();
    choice = pty->path;
  }
  const auto start = Clock::now();
  bench::DoorProcess process(program, dir, {"FOSSIL_COM2=" + choice});
  if (pty) process.UseCallerSide(pty->master);
  // The door's screen follows the clear-screen sequence, and on a telnet
  // line the negotiation: it is found by its first line.
  const std::string head = screen.substr(0, screen.find('\n') + 1);
  std::size_t at = std::string::npos;
  auto arrived = [&] {
    if (at == std::string::npos) at = process.Caller().find(head);
    return at != std::string::npos && process.Caller().size() >= at + screen.size();
  };
  if (!process.WaitUntil(arrived, start + kRunLimit)) bench::Fail("the screen did not arrive");
  const double seconds = SecondsSince(start);
  if (process.Caller().compare(at, screen.size(), screen) != 0) {
    bench::Fail("the caller of " + program + " did not receive the screen file intact");
  }
  // Read while the program runs: its rusage would count the benchmark's
  // own pages, which the program held between fork and exec.
  if (peakMB != nullptr) *peakMB = std::max(*peakMB, bench::PeakMemoryMB(process.Pid()));
  rusage usage{};
  if (!process.Stop(Clock::now() + kRunLimit, usage)) bench::Fail(program + " did not end");
  return {seconds, CpuOf(usage)};
}

// The door as ScreenSeconds starts it, but with its local screen (standard
// input and output) on /dev/null, as a board that shows no node window
// starts it: the door still writes every byte to its screen, but the kernel
// takes them at no cost, so what is left is the door's own cost beside cat.
double UnseenScreenSeconds(const std::string& door, const platform::TempDir& dir,
                           const std::string& screen) {
  const auto start = Clock::now();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) bench::Fail("socketpair");
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) bench::Fail("/dev/null");
  platform::ChildPlan plan;
  plan.program = door;
  plan.args = {"1", "2", dir.Prefix(), dir.Prefix()};
  plan.environment = e2e::DoorEnvironment(dir, {});
  plan.directory = dir.Path();
  plan.descriptors = {{0, nothing}, {1, nothing}, {3, pair[1]}};
  const pid_t pid = platform::StartChild(plan);
  close(pair[1]);
  close(nothing);
  if (pid < 0) bench::Fail("fork");
  const double seconds =
      SecondsBetween(start, ReadScreen(pair[0], screen, "the door with no local screen"));
  platform::KillChild(pid);
  close(pair[0]);
  return seconds;
}

// The figures of one kind of showing over the rounds.
struct Showings {
  std::vector<double> seconds;
  std::vector<double> cpu;
  void Add(const Shown& shown) {
    seconds.push_back(shown.seconds);
    cpu.push_back(shown.cpu);
  }
};

std::string Ms(const std::vector<double>& seconds) {
  return bench::Fixed(bench::SpreadOf(seconds).median * 1000, 1) + " ms";
}

// A row of the subject's figures against a baseline's from the same rounds,
// with a goal of at most `limit` times the baseline (none when limit is 0).
void PrintAgainst(const std::string& figure, const std::vector<double>& subject,
                  const std::vector<double>& baseline, const std::string& baselineName,
                  double limit) {
  const bench::Spread ratio = bench::SpreadOf(bench::Ratios(subject, baseline));
  bench::PrintRow(
      {figure, Ms(subject), Ms(baseline) + ", " + baselineName, bench::RatioText(ratio),
       limit > 0 ? "<= " + bench::Fixed(limit, limit == static_cast<int>(limit) ? 0 : 1) + "x" : "",
       limit > 0 ? bench::Judge(ratio.median <= limit) : bench::Verdict::kNoGoal});
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const char* usage = "screen_bench BIN_DIR --base BASE_DOOR [--quick] [--head]";
    // --base BASE_DOOR is taken out before the common options are read.
    std::string base;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--base" && i + 1 < argc) {
        base = argv[++i];
      } else {
        rest.push_back(argv[i]);
      }
    }
    if (base.empty()) bench::Fail(std::string("usage: ") + usage);
    const bench::Options options =
        bench::ParseOptions(static_cast<int>(rest.size()), rest.data(), usage);
    const int rounds = options.quick ? 5 : 21;
    const std::string door = options.bin + "/door";
    const std::string copy = options.bin + "/screen_copy";

    platform::TempDir dir;
    const std::string screen = bench::ScreenArt(kScreenSize);
    bench::WriteDoorFiles(dir, screen, 38400);
    const std::string file = dir.PathOf("pelnix.ans");

    constexpr ScreenLine kLines[] = {ScreenLine::kRaw, ScreenLine::kTelnet,
                                     ScreenLine::kPseudoTerminal};
    constexpr const char* kLineNames[] = {"raw socket", "telnet line", "pseudo-terminal line"};
    std::vector<double> cat, unseen;
    Showings copied, doors[3], bases[3];
    double peakMB = 0;
    CatSeconds(file, screen);  // brings cat and the file into the page cache
    for (int r = 0; r < rounds; ++r) {
      cat.push_back(CatSeconds(file, screen));
      copied.Add(ShowScreen(copy, dir, ScreenLine::kRaw, screen, nullptr));
      for (int l = 0; l < 3; ++l) {
        bases[l].Add(ShowScreen(base, dir, kLines[l], screen, nullptr));
        doors[l].Add(ShowScreen(door, dir, kLines[l], screen, &peakMB));
      }
      unseen.push_back(UnseenScreenSeconds(door, dir, screen));
    }

    const Showings& raw = doors[0];
    PrintAgainst("1 MiB screen, exec to last byte, raw socket", raw.seconds, cat, "cat", 3);
    PrintAgainst("1 MiB screen, raw socket, against a copy to both", raw.seconds, copied.seconds,
                 "screen_copy", 1.2);
    PrintAgainst("1 MiB screen, CPU, raw socket, against a copy to both", raw.cpu, copied.cpu,
                 "screen_copy", 1.2);
    PrintAgainst("1 MiB screen, copy to both screens, against cat", copied.seconds, cat, "cat", 0);
    for (int l = 0; l < 3; ++l) {
      PrintAgainst(std::string("1 MiB screen, CPU, ") + kLineNames[l] + ", against the base door",
                   doors[l].cpu, bases[l].cpu, "base door", 0.5);
    }
    for (int l = 1; l < 3; ++l) {
      PrintAgainst(std::string("1 MiB screen, exec to last byte, ") + kLineNames[l],
                   doors[l].seconds, cat, "cat", 0);
    }
    PrintAgainst("1 MiB screen, raw socket, local screen /dev/null", unseen, cat, "cat", 3);
    bench::PrintRow({"Peak memory, door showing the 1 MiB screen", bench::Fixed(peakMB, 2) + " MB",
                     "-", "-", "< 4 MB", bench::Judge(peakMB < 4)});
  });
}
