// SIGKILL at random moments of 100 saving runs of the built door: whatever
// moment the door dies at, the entries file holds only whole lines, each of
// them one of the saved entries and none twice, in the order of the runs.
// The moments are spread over the few milliseconds in which the door takes
// the Enter key, writes the line and closes the file; the seed is printed so
// that a failure can be run again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;

// Waits about that many microseconds without giving the core away, so the
// short moments come out as asked even on a busy machine's timer slack.
void SpinFor(std::chrono::microseconds wait) {
  auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
  }
}

TEST(FaultKill, KilledSavingRunsNeverTearOrMergeALine) {
  constexpr int kRuns = 100;
  const unsigned seed = std::random_device{}();
  RecordProperty("seed", static_cast<int>(seed));
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, 1500);  // microseconds after the Enter key

  DoorDirectory dir;
  e2e::FillDoorFiles(dir, "\x1b[1;36mWall\r\n", "");
  std::vector<std::string> saved;  // entries in the order of the runs
  int killed = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // 40 characters, the most the field takes, so a torn line shows.
    std::string entry = "run " + std::to_string(1000 + run) + " ";
    entry += std::string(40 - entry.size(), static_cast<char>('a' + run % 26));
    DoorSession door(dir);
    ASSERT_TRUE(door.WaitForCaller(e2e::kField)) << door.Caller();
    door.SendCaller(entry + "\r");
    SpinFor(std::chrono::microseconds(moment(random)));
    door.Signal(SIGKILL);
    int code = door.Wait();
    ASSERT_TRUE(code == 128 + SIGKILL || code == 0) << code;
    killed += code == 128 + SIGKILL;

    std::vector<std::string> lines;
    std::string stored = dir.Read("pelnix.dat");
    ASSERT_TRUE(e2e::SplitEntries(stored, lines)) << "a torn line: " << stored;
    // The file holds the entries saved so far, and this run's at most once.
    if (lines.size() == saved.size() + 1) saved.push_back(entry);
    ASSERT_EQ(lines, saved) << "a torn, merged or lost line";
  }
  RecordProperty("killed", killed);
  RecordProperty("entries", static_cast<int>(saved.size()));
  std::printf("%d of %d runs killed, %zu entries saved\n", killed, kRuns, saved.size());
}

}  // namespace
