// Saves at once: 100 doors at their entry fields on one wall get Enter at
// the same moment, and each door's time from its Enter to its saving
// message is taken, against one door alone on a wall of its own, measured
// in the same rounds (the lone door first, then the hundred). The median
// and the worst of the hundred are set against the lone door's time.
// Usage: save_bench BIN_DIR [--quick] [--head]
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/door_files.h"
#include "bench/door_process.h"
#include "bench/measure.h"
#include "bench/report.h"
#include "bench/rounds.h"
#include "testing/door_screen_bytes.h"
#include "testing/temp_dir.h"

namespace {

using bench::Clock;
using bench::DoorProcess;

constexpr int kDoors = 100;
// Lone saves per round: their median is the round's baseline.
constexpr int kLoneSaves = 5;
constexpr auto kLimit = std::chrono::seconds(60);
// An entry, its Enter, and a key that ends the door's pauses at once.
const std::string kKeys = "x\rx";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Starts `count` doors on the wall and waits until each shows its field.
std::vector<std::unique_ptr<DoorProcess>> DoorsAtTheirFields(const std::string& door,
                                                             const platform::TempDir& wall,
                                                             int count) {
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (int i = 0; i < count; ++i) {
    doors.push_back(std::make_unique<DoorProcess>(door, wall, std::vector<std::string>{}));
  }
  const std::string field = bench::FieldStart();
  const auto deadline = Clock::now() + kLimit;
  for (auto& d : doors) {
    auto drawn = [&] { return d->Caller().ends_with(field); };
    if (!d->WaitUntil(drawn, deadline)) bench::Fail("a door did not reach its entry field");
  }
  return doors;
}

// Sends every door its Enter, one right after the other, and waits for all
// the saving messages at once, so that each arrival is seen when it comes;
// the milliseconds from each door's send to its message.
std::vector<double> SaveAtOnce(std::vector<std::unique_ptr<DoorProcess>>& doors) {
  const std::size_t n = doors.size();
  std::vector<std::size_t> before(n);
  std::vector<Clock::time_point> sent(n);
  std::vector<double> took(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    before[i] = doors[i]->Caller().size();
    sent[i] = Clock::now();
    doors[i]->SendCaller(kKeys);
  }
  const auto deadline = Clock::now() + kLimit;
  std::size_t left = n;
  std::vector<pollfd> fds;
  std::vector<std::size_t> which;
  while (left > 0) {
    fds.clear();
    which.clear();
    for (std::size_t i = 0; i < n; ++i) {
      if (took[i] >= 0) continue;
      if (doors[i]->CallerFd() < 0) bench::Fail("a door closed its line before its message");
      fds.push_back({doors[i]->CallerFd(), POLLIN, 0});
      which.push_back(i);
    }
    const int wait = std::max(1, static_cast<int>(Ms(deadline - Clock::now())));
    if (Clock::now() > deadline) bench::Fail("a door did not say it saved");
    if (poll(fds.data(), fds.size(), wait) < 0) continue;
    const auto now = Clock::now();
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      const std::size_t i = which[k];
      doors[i]->ReadCaller();
      if (doors[i]->Caller().find(e2e::kSaving, before[i]) != std::string::npos) {
        took[i] = Ms(now - sent[i]);
        --left;
      }
    }
  }
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const bench::Options options =
        bench::ParseOptions(argc, argv, "save_bench BIN_DIR [--quick] [--head]");
    const int rounds = options.quick ? 3 : 5;
    const std::string door = options.bin + "/door";

    std::vector<double> lone, median, worst;
    for (int r = 0; r < rounds; ++r) {
      std::vector<double> alone;
      for (int i = 0; i < kLoneSaves; ++i) {
        platform::TempDir wall;
        bench::WriteDoorFiles(wall, bench::ScreenArt(2000), 38400);
        auto doors = DoorsAtTheirFields(door, wall, 1);
        alone.push_back(SaveAtOnce(doors).front());
      }
      lone.push_back(bench::Percentile(alone, 0.5));

      platform::TempDir wall;
      bench::WriteDoorFiles(wall, bench::ScreenArt(2000), 38400);
      auto doors = DoorsAtTheirFields(door, wall, kDoors);
      std::vector<double> took = SaveAtOnce(doors);
      median.push_back(bench::Percentile(took, 0.5));
      worst.push_back(*std::max_element(took.begin(), took.end()));
    }

    const std::string baseline =
        bench::Fixed(bench::SpreadOf(lone).median, 2) + " ms, one door alone";
    const bench::Spread medianOver = bench::SpreadOf(bench::Excess(median, lone));
    const bench::Spread worstOver = bench::SpreadOf(bench::Excess(worst, lone));
    bench::PrintRow({"Enter to saving message, median of 100 doors at once",
                     bench::Fixed(bench::SpreadOf(median).median, 2) + " ms", baseline,
                     bench::ExcessText(medianOver, 2, " ms"), "<= +10 ms",
                     bench::Judge(medianOver.median <= 10)});
    bench::PrintRow({"Enter to saving message, worst of 100 doors at once",
                     bench::Fixed(bench::SpreadOf(worst).median, 2) + " ms", baseline,
                     bench::ExcessText(worstOver, 2, " ms"), "<= +50 ms",
                     bench::Judge(worstOver.median <= 50)});
  });
}
