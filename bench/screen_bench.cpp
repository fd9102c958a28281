// The 1 MiB screen: the time from the start of a door (its exec) to the
// arrival of the screen file's last byte at a socket reader, against `cat`
// of the same file into the same kind of reader and against screen_copy
// (screen_copy.cpp), which shows the file on the console and to the caller
// as the door does, round by round (cat, screen_copy, then the door on a
// raw socket, then on a telnet line); and the door's peak memory while it
// shows the screen.
// Usage: screen_bench BIN_DIR [--quick] [--head]
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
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

// The program started as a board starts the door, with the caller on the
// line; the seconds from its start to the arrival of the screen file's
// last byte at the caller. With peakMB, its peak memory in MB is kept
// there when it is the largest yet.
double ScreenSeconds(const std::string& program, const platform::TempDir& dir,
                     const std::string& line, const std::string& screen, double* peakMB) {
  const auto start = Clock::now();
  bench::DoorProcess process(program, dir, {"FOSSIL_COM2=" + line});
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
  return seconds;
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

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const bench::Options options =
        bench::ParseOptions(argc, argv, "screen_bench BIN_DIR [--quick] [--head]");
    const int rounds = options.quick ? 3 : 7;
    const std::string door = options.bin + "/door";
    const std::string copy = options.bin + "/screen_copy";

    platform::TempDir dir;
    const std::string screen = bench::ScreenArt(kScreenSize);
    bench::WriteDoorFiles(dir, screen, 38400);
    const std::string file = dir.PathOf("pelnix.ans");

    std::vector<double> cat, copied, raw, telnet, unseen;
    double peakMB = 0;
    CatSeconds(file, screen);  // brings cat and the file into the page cache
    for (int r = 0; r < rounds; ++r) {
      cat.push_back(CatSeconds(file, screen));
      copied.push_back(ScreenSeconds(copy, dir, "fd:3", screen, nullptr));
      raw.push_back(ScreenSeconds(door, dir, "fd:3", screen, &peakMB));
      telnet.push_back(ScreenSeconds(door, dir, "telnet:3", screen, &peakMB));
      unseen.push_back(UnseenScreenSeconds(door, dir, screen));
    }

    auto ms = [](const std::vector<double>& seconds) {
      return bench::Fixed(bench::SpreadOf(seconds).median * 1000, 1) + " ms";
    };
    const std::string catText = ms(cat) + ", cat";
    const bench::Spread rawRatio = bench::SpreadOf(bench::Ratios(raw, cat));
    bench::PrintRow({"1 MiB screen, exec to last byte, raw socket", ms(raw), catText,
                     bench::RatioText(rawRatio), "<= 3x", bench::Judge(rawRatio.median <= 3)});
    bench::PrintRow({"1 MiB screen, raw socket, against a copy to both", ms(raw),
                     ms(copied) + ", screen_copy",
                     bench::RatioText(bench::SpreadOf(bench::Ratios(raw, copied))), "",
                     bench::Verdict::kNoGoal});
    bench::PrintRow({"1 MiB screen, copy to both screens, against cat", ms(copied), catText,
                     bench::RatioText(bench::SpreadOf(bench::Ratios(copied, cat))), "",
                     bench::Verdict::kNoGoal});
    bench::PrintRow({"1 MiB screen, exec to last byte, telnet line", ms(telnet), catText,
                     bench::RatioText(bench::SpreadOf(bench::Ratios(telnet, cat))), "",
                     bench::Verdict::kNoGoal});
    const bench::Spread unseenRatio = bench::SpreadOf(bench::Ratios(unseen, cat));
    bench::PrintRow({"1 MiB screen, raw socket, local screen /dev/null", ms(unseen), catText,
                     bench::RatioText(unseenRatio), "<= 3x",
                     bench::Judge(unseenRatio.median <= 3)});
    bench::PrintRow({"Peak memory, door showing the 1 MiB screen", bench::Fixed(peakMB, 2) + " MB",
                     "-", "-", "< 4 MB", bench::Judge(peakMB < 4)});
  });
}
