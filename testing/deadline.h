// Deadlines for the waits of the tests and benchmarks: how many
// milliseconds are left until one, for a poll's timeout.
#pragma once

#include <chrono>

namespace e2e {

// Milliseconds until the deadline, 0 once it has passed.
inline int MsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace e2e
