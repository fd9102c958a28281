// The results table that bench/run.sh prints: its head, and one row per
// figure with the subject's median, the baseline's median from the same
// rounds, the comparison of the two with its spread over the rounds, the
// goal and whether the figure met it. Also the options every benchmark
// program takes.
#pragma once

#include <string>

#include "bench/rounds.h"

namespace bench {

enum class Verdict { kNoGoal, kMet, kMissed, kNotMeasured };

struct Row {
  std::string figure;
  std::string measured;    // the subject's median, with its unit
  std::string baseline;    // the baseline's median, with its unit and what it is
  std::string comparison;  // ratio or excess: median (min to max) over the rounds
  std::string goal;        // "" when the figure has none
  Verdict verdict = Verdict::kNoGoal;
};

void PrintTableHead();
void PrintRow(const Row& row);

Verdict Judge(bool met);
std::string Fixed(double value, int decimals);
// "1.85x (1.80 to 1.93)"
std::string RatioText(const Spread& ratio);
// "+20.0 (19.5 to 20.5)" and the unit after the median
std::string ExcessText(const Spread& excess, int decimals, const std::string& unit);

// BIN_DIR [--quick] [--head]: where the built programs are, fewer rounds,
// and whether this program prints the table's head first.
struct Options {
  std::string bin;
  bool quick = false;
};
Options ParseOptions(int argc, char** argv, const char* usage);

}  // namespace bench
