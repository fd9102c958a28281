// The spread and the round-by-round comparisons of rounds.h.
#include "bench/rounds.h"

#include <algorithm>
#include <cstddef>

#include "bench/measure.h"

namespace bench {

// Takes a copy, so sorting leaves the caller's values in round order, which Ratios and Excess rely
// on to pair them.
Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) Fail("a figure without rounds");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  Spread s;
  // Three values take index 1; four take the mean of indexes 1 and 2.
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.min = values.front();
  s.max = values.back();
  return s;
}

std::vector<double> Ratios(const std::vector<double>& subject,
                           const std::vector<double>& baseline) {
  std::vector<double> ratios;
  // Pairs by index and stops at the shorter list, so a round without its partner is dropped.
  for (std::size_t i = 0; i < subject.size() && i < baseline.size(); ++i) {
    ratios.push_back(subject[i] / baseline[i]);
  }
  return ratios;
}

std::vector<double> Excess(const std::vector<double>& subject,
                           const std::vector<double>& baseline) {
  std::vector<double> excess;
  for (std::size_t i = 0; i < subject.size() && i < baseline.size(); ++i) {
    excess.push_back(subject[i] - baseline[i]);
  }
  return excess;
}

}  // namespace bench
