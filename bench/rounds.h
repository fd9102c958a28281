// A figure over the rounds of a benchmark, where each round measures the
// baseline and then the subject, one after the other: its median and its
// spread (min and max over the rounds), and the round-by-round ratio or
// excess of the subject over its baseline.
#pragma once

#include <vector>

namespace bench {

struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};

Spread SpreadOf(std::vector<double> values);

// subject[i] / baseline[i] for each round.
std::vector<double> Ratios(const std::vector<double>& subject, const std::vector<double>& baseline);
// subject[i] - baseline[i] for each round.
std::vector<double> Excess(const std::vector<double>& subject, const std::vector<double>& baseline);

}  // namespace bench
