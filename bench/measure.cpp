// The measuring helpers of measure.h.
#include "bench/measure.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

double Percentile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: the smallest sample with at least q of them at or below it.
  std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

TimedRun RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  std::vector<std::string> copy(argv);
  for (std::string& a : copy) args.push_back(a.data());
  args.push_back(nullptr);
  TimedRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  while (wait4(pid, &status, 0, &run.usage) < 0) {
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

double MaxRssMB(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; }

void PrintRow(const std::string& what, const std::string& figure, const std::string& goal,
              bool met) {
  const char* verdict = goal.empty() ? "" : met ? "yes" : "NO";
  std::printf("| %-44s | %-22s | %-18s | %-4s |\n", what.c_str(), figure.c_str(), goal.c_str(),
              verdict);
  std::fflush(stdout);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(1);
}

}  // namespace bench
