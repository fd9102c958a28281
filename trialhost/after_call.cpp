// The after-call runner; see after_call.h.
#include "trialhost/after_call.h"

#include <algorithm>
#include <utility>

namespace trialhost {

AfterCallRunner::AfterCallRunner(std::vector<AfterCallJob> jobs) {
  for (AfterCallJob& job : jobs) states_.push_back({std::move(job), -1, {}});
}

void AfterCallRunner::CallEnded(uint8_t node) {
  if (stopped_) return;
  for (State& state : states_) {
    // A node can end a second call before the run for its first has begun.
    if (std::find(state.calls.begin(), state.calls.end(), node) == state.calls.end()) {
      state.calls.push_back(node);
    }
    if (state.pid == -1) StartWaiting(state);
  }
}

const std::string* AfterCallRunner::ChildEnded(pid_t pid) {
  for (State& state : states_) {
    if (pid <= 0 || state.pid != pid) continue;
    state.pid = -1;
    if (!stopped_) StartWaiting(state);
    return &state.job.name;
  }
  return nullptr;
}

void AfterCallRunner::Stop() {
  stopped_ = true;
  for (State& state : states_) state.calls.clear();
}

std::vector<pid_t> AfterCallRunner::Running() const {
  std::vector<pid_t> pids;
  for (const State& state : states_) {
    if (state.pid != -1) pids.push_back(state.pid);
  }
  return pids;
}

void AfterCallRunner::StartWaiting(State& state) {
  if (state.calls.empty()) return;
  // A run that cannot start is not tried again until another call ends:
  // retrying at once would fail the same way.
  state.pid = state.job.start(std::exchange(state.calls, {}));
  if (state.pid <= 0) state.pid = -1;
}

}  // namespace trialhost
