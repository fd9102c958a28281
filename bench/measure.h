// What the benchmarks measure with: a process's CPU time, its wake-ups and
// its peak memory from /proc, percentiles, a timed run of a program with its
// resource usage, and the stop of a benchmark that cannot go on, which first
// ends what it started.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

// User + system time the process has used so far, in seconds, from
// /proc/PID/schedstat (nanoseconds) or else /proc/PID/stat (clock ticks).
double CpuSeconds(pid_t pid);

// How often the process has gone to sleep of its own accord so far
// (voluntary_ctxt_switches of /proc/PID/status): each is one wake-up, since
// a process that blocked runs again only when something wakes it.
long long Wakeups(pid_t pid);

// The value below which the fraction q (0 to 1) of the samples lie.
double Percentile(std::vector<double> samples, double q);

struct TimedRun {
  double seconds = 0;  // wall time from start to end
  int exitCode = -1;
  rusage usage{};
};

// Runs argv[0] (looked up on PATH) with standard output and standard error
// sent to /dev/null.
TimedRun RunProgram(const std::vector<std::string>& argv);

// Max RSS from getrusage, in MB (10^6 bytes). A child's count includes what
// it held between fork and exec, the starter's pages: this is the child's
// own only when the starter is small, as the picker's benchmark is.
double MaxRssMB(const rusage& usage);

// The running process's peak memory since its exec (VmHWM of
// /proc/PID/status), in MB.
double PeakMemoryMB(pid_t pid);

// Stops the benchmark: throws what went wrong for RunBenchmark to report.
[[noreturn]] void Fail(const std::string& what);

// A benchmark program's body: 0 when it ran through; 1 when it stopped,
// with the reason on standard error, after every process it started was
// ended and every directory it made was removed.
int RunBenchmark(const std::function<void()>& body);

}  // namespace bench
