// 32 doors saving into one entries file at the same moment, for 100 rounds:
// every entry must be in the file exactly once and whole. In each round all
// 32 doors open the file and show their field; then every caller sends its
// entry with Enter in one burst. A key typed after the Enter ends the
// door's pauses at once, so a round lasts as long as the doors take to
// start, to take the entries file's lock one after another and to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;

TEST(FaultConcurrent, ThirtyTwoDoorsSavingAtOnceKeepEveryEntry) {
  constexpr int kDoors = 32;
  constexpr int kRounds = 100;
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, "\x1b[1;36mWall\r\n", "");
  std::set<std::string> expected;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<DoorSession>> doors;
    for (int node = 1; node <= kDoors; ++node) {
      doors.push_back(std::make_unique<DoorSession>(
          dir, std::vector<std::string>{std::to_string(node), "2", dir.Prefix(), dir.Prefix()}));
    }
    std::vector<std::string> entries;
    for (int node = 1; node <= kDoors; ++node) {
      ASSERT_TRUE(doors[node - 1]->WaitForCaller(e2e::kField)) << "node " << node;
      // 40 characters, the most the field takes, so a torn or merged line shows.
      std::string entry = "round " + std::to_string(round) + " node " + std::to_string(node) + " ";
      entry += std::string(40 - entry.size(), static_cast<char>('A' + node % 26));
      entries.push_back(entry);
    }
    for (int node = 1; node <= kDoors; ++node)
      doors[node - 1]->SendCaller(entries[node - 1] + "\rx");
    for (int node = 1; node <= kDoors; ++node) {
      ASSERT_EQ(doors[node - 1]->Wait(), 0) << "node " << node;
    }
    expected.insert(entries.begin(), entries.end());

    std::vector<std::string> lines;
    ASSERT_TRUE(e2e::SplitEntries(dir.Read("pelnix.dat"), lines)) << "a torn last line";
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "an entry stored twice";
    ASSERT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected)
        << "an entry lost, torn or merged";
  }
}

}  // namespace
