// A caller flooding the door's entry field: the door's CPU per MB it takes
// in with a pseudo-terminal as its local screen and keyboard against
// /dev/null as both; on a pseudo-terminal line, the CPU per MB; the system
// calls per byte (strace) there and for a caller on standard input; and on
// a raw socket, the CPU per MB of a
// large flood against a reader that takes 64 KiB at a time
// (flood_reader.cpp). Each round measures the subject and its baseline.
// Usage: flood_bench BIN_DIR [--quick] [--head]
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

constexpr auto kFloodLimit = std::chrono::seconds(300);

// A program at its place, fed by the benchmark: the door at its entry
// field on the chosen line and console, or the flood reader.
// Where the caller is.
enum class FloodLine { kRawSocket, kPseudoTerminal, kStandardInput };

struct Flooded {
  Flooded(const std::string& program, bool door, bench::CallerSide side, FloodLine line)
      : isDoor(door), onConsole(line == FloodLine::kStandardInput) {
    // A caller on standard input is a local call on the `none` line.
    bench::WriteDoorFiles(dir, bench::ScreenArt(20), onConsole ? 0 : 38400);
    std::string choice = onConsole ? "none" : "fd:3";
    if (line == FloodLine::kPseudoTerminal) {
      pty = std::make_unique<bench::PseudoTerminalLine>();
      choice = pty->path;
    }
    process = std::make_unique<DoorProcess>(
        program, dir, std::vector<std::string>{"FOSSIL_COM2=" + choice}, side);
    if (pty) process->UseCallerSide(pty->master);
    if (!door) return;
    const std::string field = bench::FieldStart();
    auto drawn = [&] { return Received().find(field) != std::string::npos; };
    if (!process->WaitUntil(drawn, Clock::now() + std::chrono::seconds(60))) {
      bench::Fail("the door did not reach its entry field");
    }
  }

  // Sends `size` letters and a backspace, and waits for the backspace's
  // answer: the door's echo of it in its full field, the reader's byte.
  void Flood(std::size_t size) {
    const std::string last = isDoor ? bench::BackspaceEcho(bench::kFieldLength - 1) : "\b";
    const std::size_t before = Received().size();
    const std::string flood = std::string(size, 'x') + "\b";
    if (onConsole) {
      process->SendConsole(flood);
    } else {
      process->SendCaller(flood);
    }
    auto done = [&] {
      const std::string seen = Received();
      return seen.size() >= before + last.size() &&
             seen.compare(seen.size() - last.size(), last.size(), last) == 0;
    };
    if (!process->WaitUntil(done, Clock::now() + kFloodLimit)) {
      bench::Fail(std::string(isDoor ? "the door" : "the flood reader") +
                  " did not take in the flood");
    }
  }

  // The CPU seconds per MB (10^6 bytes) a flood of `size` bytes costs.
  double CpuPerMB(std::size_t size) {
    const double before = bench::CpuSeconds(process->Pid());
    Flood(size);
    return (bench::CpuSeconds(process->Pid()) - before) / (static_cast<double>(size) / 1e6);
  }

  // What the caller received so far.
  std::string Received() const { return onConsole ? process->Console() : process->Caller(); }

  platform::TempDir dir;
  bool isDoor;
  bool onConsole;
  std::unique_ptr<bench::PseudoTerminalLine> pty;
  std::unique_ptr<DoorProcess> process;
};

// The system calls per byte of a flood, against one read for each.
void CountCalls(const std::string& where, Flooded& flooded) {
  const std::size_t counted = 1 << 14;
  const std::string figure = "System calls per byte, " + where;
  bench::SyscallCount count(flooded.process->Pid());
  if (!count.Attached()) {
    bench::PrintRow(
        {figure, "not measurable here", count.Why(), "-", "<= 1.2", bench::Verdict::kNotMeasured});
    return;
  }
  flooded.Flood(counted);
  std::optional<long long> calls = count.Finish();
  const double perByte = calls ? static_cast<double>(*calls) / counted : 0;
  bench::PrintRow({figure, bench::Fixed(perByte, 2), "1 read per byte",
                   bench::Fixed(perByte, 2) + "x", "<= 1.2",
                   calls ? bench::Judge(perByte <= 1.2) : bench::Verdict::kNotMeasured});
}

std::string Ms(double seconds) { return bench::Fixed(seconds * 1000, 1) + " ms/MB"; }

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const bench::Options options =
        bench::ParseOptions(argc, argv, "flood_bench BIN_DIR [--quick] [--head]");
    const int rounds = options.quick ? 3 : 5;
    const std::size_t size = options.quick ? 1 << 18 : 1 << 20;
    const std::size_t largeSize = options.quick ? 2'000'000 : 10'000'000;
    const std::string door = options.bin + "/door";

    // The local screen and keyboard: a pseudo-terminal against /dev/null.
    {
      Flooded terminal(door, true, bench::CallerSide::kDescriptor3, FloodLine::kRawSocket);
      Flooded null(door, true, bench::CallerSide::kNullConsole, FloodLine::kRawSocket);
      std::vector<double> t, n;
      for (int r = 0; r < rounds; ++r) {
        n.push_back(null.CpuPerMB(size));
        t.push_back(terminal.CpuPerMB(size));
      }
      const bench::Spread ratio = bench::SpreadOf(bench::Ratios(t, n));
      bench::PrintRow({"Flood CPU, terminal local screen, raw socket",
                       Ms(bench::SpreadOf(t).median),
                       Ms(bench::SpreadOf(n).median) + ", /dev/null screen",
                       bench::RatioText(ratio), "<= 3x", bench::Judge(ratio.median <= 3)});
    }

    // A pseudo-terminal line with a pseudo-terminal local screen: its CPU
    // per MB against the same door on a raw socket, and its system calls.
    {
      Flooded pty(door, true, bench::CallerSide::kDescriptor3, FloodLine::kPseudoTerminal);
      Flooded raw(door, true, bench::CallerSide::kDescriptor3, FloodLine::kRawSocket);
      std::vector<double> p, s;
      for (int r = 0; r < rounds; ++r) {
        s.push_back(raw.CpuPerMB(size));
        p.push_back(pty.CpuPerMB(size));
      }
      const double median = bench::SpreadOf(p).median;
      bench::PrintRow({"Flood CPU, pseudo-terminal line and local screen", Ms(median),
                       Ms(bench::SpreadOf(s).median) + ", raw socket",
                       bench::RatioText(bench::SpreadOf(bench::Ratios(p, s))), "<= 3000 ms/MB",
                       bench::Judge(median <= 3.0)});

      CountCalls("pseudo-terminal line", pty);
    }

    // A caller on standard input, the console's pseudo-terminal.
    {
      Flooded console(door, true, bench::CallerSide::kDescriptor3, FloodLine::kStandardInput);
      CountCalls("caller on standard input", console);
    }

    // A large flood on a raw socket against a reader of 64 KiB at a time.
    {
      Flooded raw(door, true, bench::CallerSide::kDescriptor3, FloodLine::kRawSocket);
      Flooded reader(options.bin + "/flood_reader", false, bench::CallerSide::kDescriptor3,
                     FloodLine::kRawSocket);
      std::vector<double> d, b;
      for (int r = 0; r < rounds; ++r) {
        b.push_back(reader.CpuPerMB(largeSize));
        d.push_back(raw.CpuPerMB(largeSize));
      }
      const double median = bench::SpreadOf(d).median;
      bench::PrintRow({"Flood CPU, large flood, raw socket", Ms(median),
                       Ms(bench::SpreadOf(b).median) + ", 64 KiB reader",
                       bench::ExcessText(bench::SpreadOf(bench::Excess(d, b)), 4, " s/MB"),
                       "<= 20 ms/MB", bench::Judge(median <= 0.020)});
    }
  });
}
