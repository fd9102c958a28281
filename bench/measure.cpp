// The measuring helpers of measure.h.
#include "bench/measure.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/tools/child_process.h"

namespace bench {

double CpuSeconds(pid_t pid) {
  // schedstat's first field is the time on a CPU in nanoseconds, user and
  // system together; stat counts the same in clock ticks of 10 ms, too
  // coarse for a process that wakes for microseconds.
  std::ifstream precise("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (precise >> ns) return static_cast<double>(ns) / 1e9;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The command name in parentheses may hold blanks: count fields after it.
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) Fail("no /proc stat for process " + std::to_string(pid));
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i) fields >> field;
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

// The number behind "key:" in /proc/PID/status.
long long StatusField(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1));
  }
  Fail("no " + key + " in /proc/" + std::to_string(pid) + "/status");
}

}  // namespace

long long Wakeups(pid_t pid) { return StatusField(pid, "voluntary_ctxt_switches"); }

double PeakMemoryMB(pid_t pid) {
  return static_cast<double>(StatusField(pid, "VmHWM")) * 1024.0 / 1e6;
}

double Percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: the smallest sample with at least q of them at or below it.
  std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

TimedRun RunProgram(const std::vector<std::string>& argv) {
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) Fail("open /dev/null");
  platform::ChildPlan plan;
  plan.program = argv.at(0);
  plan.args.assign(argv.begin() + 1, argv.end());
  plan.environment = platform::InheritedEnvironment({}, {});
  plan.descriptors = {{0, null}, {1, null}, {2, null}};
  TimedRun run;
  auto start = std::chrono::steady_clock::now();
  const pid_t pid = platform::StartChild(plan);
  close(null);
  if (pid < 0) Fail("fork");
  const platform::ChildEnd end = platform::WaitForChild(pid, platform::kWaitWithoutLimit);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.usage = end.usage;
  run.exitCode = end.signal != 0 ? 128 + end.signal : end.exitCode;
  return run;
}

double MaxRssMB(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; }

void Fail(const std::string& what) { throw std::runtime_error(what); }

int RunBenchmark(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 1;
  }
}

}  // namespace bench
