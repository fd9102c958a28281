// The jobs the trial host runs after calls, such as the picker that draws
// the wall anew. A call that ends asks for every job; each job runs at most
// once at a time, and the calls that end while it runs are merged into one
// further run after it, since one run after the last of a burst of calls
// leaves the same result as one after each. The runner never waits: a job
// is a child process whose end the host's loop reports back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trialhost {

struct AfterCallJob {
  std::string name;  // for the log, such as "picker"
  // Starts one run for the calls on these nodes (in the order they ended);
  // the child's pid, or -1 when it could not start.
  std::function<pid_t(const std::vector<uint8_t>& nodes)> start;
};

class AfterCallRunner {
 public:
  explicit AfterCallRunner(std::vector<AfterCallJob> jobs);

  // The call on this node has ended: every job runs for it, now if idle,
  // else once its current run has ended.
  void CallEnded(uint8_t node);
  // A child ended: the name of the job whose run it was, after starting that
  // job's merged run if calls are waiting for one; nullptr when it was none
  // of the runner's.
  const std::string* ChildEnded(pid_t pid);
  // No more runs: calls still waiting for one are dropped; runs going on
  // are left to end.
  void Stop();
  // The pids of the runs going on.
  std::vector<pid_t> Running() const;

 private:
  struct State {
    AfterCallJob job;
    pid_t pid = -1;              // the run going on, -1 when none
    std::vector<uint8_t> calls;  // the calls that wait for the next run
  };
  void StartWaiting(State& state);

  std::vector<State> states_;
  bool stopped_ = false;
};

}  // namespace trialhost
