// The after-call runner's merging rule, with a fake start that hands out
// pids and records which calls each run was for.
#include "trialhost/after_call.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace trialhost {
namespace {

using Runs = std::vector<std::vector<uint8_t>>;

// One job whose runs are recorded, with pids counting up from the first.
// A start fails while `failing` holds.
struct RecordedJob {
  explicit RecordedJob(pid_t firstPid = 100) : nextPid(firstPid) {}
  Runs runs;
  pid_t nextPid;
  bool failing = false;
  AfterCallJob Job(const std::string& name) {
    return {name, [this](const std::vector<uint8_t>& nodes) -> pid_t {
              if (failing) return -1;
              runs.push_back(nodes);
              return nextPid++;
            }};
  }
};

TEST(AfterCallRunner, RunsOneAtATimeAndMergesTheCallsThatEndMeanwhile) {
  // A script of events: a number is that node's call ending, "e" the end
  // of the run going on, "f" the next starts failing, "s" a stop.
  struct Case {
    const char* name;
    const char* script;
    Runs runs;
    std::size_t runningAtEnd;
  };
  const Case kCases[] = {
      {"one call while idle", "1", {{1}}, 1},
      {"calls apart", "1 e 2 e", {{1}, {2}}, 0},
      {"one call while running waits for the end", "1 2", {{1}}, 1},
      {"one call while running runs after it", "1 2 e", {{1}, {2}}, 1},
      {"many calls while running make one run", "1 2 3 4 5 e e", {{1}, {2, 3, 4, 5}}, 0},
      {"a node's second call is merged with its first", "1 2 2 3 e", {{1}, {2, 3}}, 1},
      {"a burst after the merged run starts waits again",
       "1 2 3 e 4 5 e e",
       {{1}, {2, 3}, {4, 5}},
       0},
      {"a start that fails is tried with the next call", "f 1 2", {{2}}, 1},
      {"a stop drops the waiting calls, not the run", "1 2 3 s e 4", {{1}}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordedJob picker;
    AfterCallRunner runner({picker.Job("picker")});
    std::istringstream events(c.script);
    for (std::string event; events >> event;) {
      if (event == "e") {
        const std::vector<pid_t> running = runner.Running();
        ASSERT_EQ(running.size(), 1u) << "never more than one run of a job";
        const std::string* ended = runner.ChildEnded(running[0]);
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(*ended, "picker");
      } else if (event == "f") {
        picker.failing = true;
      } else if (event == "s") {
        runner.Stop();
      } else {
        runner.CallEnded(static_cast<uint8_t>(std::stoi(event)));
        picker.failing = false;
      }
      ASSERT_LE(runner.Running().size(), 1u);
    }
    EXPECT_EQ(picker.runs, c.runs);
    EXPECT_EQ(runner.Running().size(), c.runningAtEnd);
  }
}

TEST(AfterCallRunner, EachJobMergesItsOwnWaitingCalls) {
  RecordedJob picker(100), recent(200);
  AfterCallRunner runner({picker.Job("picker"), recent.Job("recent wall")});
  runner.CallEnded(1);
  EXPECT_EQ(runner.Running(), (std::vector<pid_t>{100, 200}));
  runner.CallEnded(2);
  runner.CallEnded(3);

  // The picker's end starts the picker's merged run and leaves the other job be.
  runner.ChildEnded(100);
  EXPECT_EQ(picker.runs, (Runs{{1}, {2, 3}}));
  EXPECT_EQ(recent.runs, (Runs{{1}}));
  runner.CallEnded(4);
  const std::string* ended = runner.ChildEnded(200);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(*ended, "recent wall");
  EXPECT_EQ(recent.runs, (Runs{{1}, {2, 3, 4}}));
  EXPECT_EQ(picker.runs, (Runs{{1}, {2, 3}})) << "the picker's run for 4 waits for its own end";
}

TEST(AfterCallRunner, AChildOfSomeoneElseStartsNothing) {
  RecordedJob picker;
  AfterCallRunner runner({picker.Job("picker")});
  runner.CallEnded(1);
  runner.CallEnded(2);
  for (pid_t other : {pid_t{0}, pid_t{-1}, pid_t{4242}}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(runner.ChildEnded(other), nullptr);
  }
  EXPECT_EQ(picker.runs, (Runs{{1}}));
  EXPECT_EQ(runner.Running(), (std::vector<pid_t>{100}));
}

}  // namespace
}  // namespace trialhost
