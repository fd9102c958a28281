// What the benchmarks measure with and how they report: a process's CPU
// time from /proc, percentiles, a timed run of a program with its resource
// usage, one row of the results table, and the stop of a benchmark that
// cannot go on.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// User + system time the process has used so far, in seconds, from
// /proc/PID/schedstat (nanoseconds) or else /proc/PID/stat (clock ticks).
double CpuSeconds(pid_t pid);

// The value below which the fraction q (0 to 1) of the samples lie.
double Percentile(std::vector<double> samples, double q);

struct TimedRun {
  double seconds = 0;  // wall time from start to end
  int exitCode = -1;
  rusage usage{};
};

// Runs argv[0] (looked up on PATH) with standard output and standard error sent to /dev/null.
TimedRun RunProgram(const std::vector<std::string>& argv);

// Max RSS from getrusage, in MB (10^6 bytes).
double MaxRssMB(const rusage& usage);

// One row of the table that run.sh heads: what, figure, goal and whether
// it was met (left blank for a figure without a goal).
void PrintRow(const std::string& what, const std::string& figure, const std::string& goal,
              bool met);
std::string Fixed(double value, int decimals);

// Stops the benchmark with a message on standard error.
[[noreturn]] void Fail(const std::string& what);

}  // namespace bench
