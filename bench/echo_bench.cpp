// Keys on a raw socket: the time from a key's send to the arrival of its
// whole echo, p50 and p99, for the door at its entry field against a loop
// that echoes each byte (echo_loop.cpp), round by round (the loop, then
// the door); the system calls each takes per key, counted by strace; and a
// caller flooding the line, in MB/s each takes in.
// Usage: echo_bench BIN_DIR [--quick] [--head]
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/door_files.h"
#include "bench/door_process.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "bench/syscall_count.h"
#include "testing/temp_dir.h"

namespace {

using bench::Clock;
using bench::DoorProcess;

// Letters typed per round: as many as the door's field holds, each echoed.
constexpr int kKeysPerRound = bench::kFieldLength;
constexpr int kCountedKeys = 200;
constexpr auto kKeyLimit = std::chrono::seconds(30);
// The door's system calls per key before its waits were made cheaper:
// fewer is the goal.
constexpr double kCallsPerKeyBefore = 14;

// A program at its place: the door at its entry field, or the loop.
struct Echoer {
  Echoer(const std::string& program, bool isDoor) : door(isDoor) {
    bench::WriteDoorFiles(dir, bench::ScreenArt(2000), 38400);
    process = std::make_unique<DoorProcess>(program, dir, std::vector<std::string>{});
    if (!door) return;
    const std::string field = bench::FieldStart();
    auto drawn = [&] {
      const std::string& seen = process->Caller();
      return seen.size() >= field.size() &&
             seen.compare(seen.size() - field.size(), field.size(), field) == 0;
    };
    if (!process->WaitUntil(drawn, Clock::now() + std::chrono::seconds(60))) {
      bench::Fail("the door did not reach its entry field");
    }
  }

  // Sends the key and waits for exactly its echo; the milliseconds it took.
  double Key(const std::string& key, const std::string& echo) {
    const std::size_t before = process->Caller().size();
    const auto sent = Clock::now();
    process->SendCaller(key);
    auto echoed = [&] { return process->Caller().size() >= before + echo.size(); };
    if (!process->WaitUntil(echoed, sent + kKeyLimit) ||
        process->Caller().compare(before, std::string::npos, echo) != 0) {
      bench::Fail(std::string(door ? "the door" : "the echo loop") +
                  " did not echo a key as expected");
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  }

  // Types `count` letters into the empty field.
  std::vector<double> Letters(int count) {
    std::vector<double> latencies;
    for (int i = 0; i < count; ++i) {
      const std::string letter(1, static_cast<char>('a' + i % 26));
      latencies.push_back(Key(letter, letter));
    }
    return latencies;
  }

  // Takes back the last `count` letters of the door's field; the loop keeps none.
  void Erase(int count) {
    if (!door) return;
    for (int i = count - 1; i >= 0; --i) Key("\b", bench::BackspaceEcho(i));
  }

  platform::TempDir dir;
  bool door;
  std::unique_ptr<DoorProcess> process;
};

// The system calls per key while kCountedKeys letters are typed, or why they
// cannot be counted here.
std::string CallsPerKey(Echoer& echoer, double& perKey) {
  bench::SyscallCount count(echoer.process->Pid());
  if (!count.Attached()) return count.Why();
  echoer.Letters(kCountedKeys);
  std::optional<long long> calls = count.Finish();
  echoer.Erase(kCountedKeys);
  if (!calls) return "strace gave no count";
  perKey = static_cast<double>(*calls) / kCountedKeys;
  return "";
}

// Floods the field with `size` letters and a backspace; the MB/s until the
// backspace's echo arrived. The field fills, and the door refuses the rest
// as it refuses any key a full field has no room for.
double DoorFlood(Echoer& door, std::size_t size) {
  const std::string last = bench::BackspaceEcho(bench::kFieldLength - 1);
  const std::size_t before = door.process->Caller().size();
  const auto start = Clock::now();
  door.process->SendCaller(std::string(size, 'x') + "\b");
  auto done = [&] {
    const std::string& seen = door.process->Caller();
    return seen.size() >= before + last.size() &&
           seen.compare(seen.size() - last.size(), last.size(), last) == 0;
  };
  if (!door.process->WaitUntil(done, start + std::chrono::seconds(120))) {
    bench::Fail("the door did not take in the flood");
  }
  return static_cast<double>(size + 1) / 1e6 /
         std::chrono::duration<double>(Clock::now() - start).count();
}

double LoopFlood(Echoer& loop, std::size_t size) {
  const std::size_t before = loop.process->Caller().size();
  const auto start = Clock::now();
  loop.process->SendCaller(std::string(size, 'x') + "\b");
  auto done = [&] { return loop.process->Caller().size() >= before + size + 1; };
  if (!loop.process->WaitUntil(done, start + std::chrono::seconds(120))) {
    bench::Fail("the echo loop did not echo the flood");
  }
  return static_cast<double>(size + 1) / 1e6 /
         std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Ms(double value) { return bench::Fixed(value, 3) + " ms"; }

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const bench::Options options =
        bench::ParseOptions(argc, argv, "echo_bench BIN_DIR [--quick] [--head]");
    const int rounds = options.quick ? 3 : 9;
    const int floodRounds = options.quick ? 3 : 5;
    const std::size_t floodSize = options.quick ? 1 << 16 : 1 << 17;

    Echoer loop(options.bin + "/echo_loop", false);
    Echoer door(options.bin + "/door", true);

    std::vector<double> loopP50, loopP99, doorP50, doorP99;
    for (int r = 0; r < rounds; ++r) {
      std::vector<double> l = loop.Letters(kKeysPerRound);
      loopP50.push_back(bench::Percentile(l, 0.5));
      loopP99.push_back(bench::Percentile(l, 0.99));
      std::vector<double> d = door.Letters(kKeysPerRound);
      door.Erase(kKeysPerRound);
      doorP50.push_back(bench::Percentile(d, 0.5));
      doorP99.push_back(bench::Percentile(d, 0.99));
    }
    const bench::Spread p50 = bench::SpreadOf(bench::Ratios(doorP50, loopP50));
    const bench::Spread p99 = bench::SpreadOf(bench::Ratios(doorP99, loopP99));
    bench::PrintRow({"Echo p50, key in to echo out, raw socket",
                     Ms(bench::SpreadOf(doorP50).median),
                     Ms(bench::SpreadOf(loopP50).median) + ", echo loop", bench::RatioText(p50), "",
                     bench::Verdict::kNoGoal});
    bench::PrintRow({"Echo p99, key in to echo out, raw socket",
                     Ms(bench::SpreadOf(doorP99).median),
                     Ms(bench::SpreadOf(loopP99).median) + ", echo loop", bench::RatioText(p99),
                     "<= 1.5x", bench::Judge(p99.median <= 1.5)});

    const std::string callsGoal = "< " + bench::Fixed(kCallsPerKeyBefore, 0);
    double doorCalls = 0, loopCalls = 0;
    std::string why = CallsPerKey(door, doorCalls);
    if (why.empty()) why = CallsPerKey(loop, loopCalls);
    if (why.empty()) {
      bench::PrintRow({"System calls per key, raw socket", bench::Fixed(doorCalls, 1),
                       bench::Fixed(loopCalls, 1) + ", echo loop",
                       bench::Fixed(doorCalls / loopCalls, 2) + "x", callsGoal,
                       bench::Judge(doorCalls < kCallsPerKeyBefore)});
    } else {
      bench::PrintRow({"System calls per key, raw socket", "not measurable here", why, "-",
                       callsGoal, bench::Verdict::kNotMeasured});
    }

    std::vector<double> loopRate, doorRate;
    for (int r = 0; r < floodRounds; ++r) {
      loopRate.push_back(LoopFlood(loop, floodSize));
      doorRate.push_back(DoorFlood(door, floodSize));
    }
    bench::PrintRow({"Flood, caller's bytes the door takes in, raw socket",
                     bench::Fixed(bench::SpreadOf(doorRate).median, 2) + " MB/s",
                     bench::Fixed(bench::SpreadOf(loopRate).median, 2) + " MB/s, echo loop",
                     bench::RatioText(bench::SpreadOf(bench::Ratios(doorRate, loopRate))), "",
                     bench::Verdict::kNoGoal});
  });
}
