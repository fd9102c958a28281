// The results table and the options of report.h.
#include "bench/report.h"

#include <cstdio>
#include <string_view>

#include "bench/measure.h"

namespace bench {
namespace {

// The widths are minimums, so a longer text pushes its row out of line instead of being cut.
// PrintTableHead repeats the same six numbers for its rule, so change both together.
constexpr const char* kRowFormat = "| %-52s | %-20s | %-30s | %-30s | %-14s | %-7s |\n";

const char* VerdictText(Verdict v) {
  switch (v) {
    case Verdict::kMet:
      return "met";
    case Verdict::kMissed:
      return "missed";
    case Verdict::kNotMeasured:
      return "n/a";
    case Verdict::kNoGoal:
      break;
  }
  return "";
}

// The 2 extra dashes cover the blanks kRowFormat puts on both sides of a cell: width 52 gives 54
// dashes.
std::string Dashes(int width) { return std::string(static_cast<std::size_t>(width) + 2, '-'); }

}  // namespace

void PrintTableHead() {
  std::printf(kRowFormat, "Figure", "Measured (median)", "Baseline (median)",
              "Against baseline (min to max)", "Goal", "Met");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", Dashes(52).c_str(), Dashes(20).c_str(), Dashes(30).c_str(),
              Dashes(30).c_str(), Dashes(14).c_str(), Dashes(7).c_str());
  // Flushed so that the head shows at once even when stdout is a pipe or a file, which stdio
  // buffers in full.
  std::fflush(stdout);
}

void PrintRow(const Row& row) {
  std::printf(kRowFormat, row.figure.c_str(), row.measured.c_str(), row.baseline.c_str(),
              row.comparison.c_str(), row.goal.empty() ? "-" : row.goal.c_str(),
              VerdictText(row.verdict));
  std::fflush(stdout);
}

Verdict Judge(bool met) { return met ? Verdict::kMet : Verdict::kMissed; }

std::string Fixed(double value, int decimals) {
  // A longer number would be cut to 63 characters, not overrun the buffer.
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string RatioText(const Spread& ratio) {
  return Fixed(ratio.median, 2) + "x (" + Fixed(ratio.min, 2) + " to " + Fixed(ratio.max, 2) + ")";
}

std::string ExcessText(const Spread& excess, int decimals, const std::string& unit) {
  // Only the plus needs adding, as Fixed writes a minus itself. Median 20, min 19.5 and max 20.5
  // with one decimal and " ms" give "+20.0 ms (19.5 to 20.5)".
  const char* sign = excess.median >= 0 ? "+" : "";
  return sign + Fixed(excess.median, decimals) + unit + " (" + Fixed(excess.min, decimals) +
         " to " + Fixed(excess.max, decimals) + ")";
}

Options ParseOptions(int argc, char** argv, const char* usage) {
  Options options;
  bool head = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--quick") {
      options.quick = true;
    } else if (arg == "--head") {
      // Only noted here, so a bad argument later in the list reaches Fail before any head is
      // printed.
      head = true;
    } else if (options.bin.empty() && !arg.starts_with("-")) {
      options.bin = arg;
    } else {
      Fail(std::string("usage: ") + usage);
    }
  }
  if (options.bin.empty()) Fail(std::string("usage: ") + usage);
  if (head) PrintTableHead();
  return options;
}

}  // namespace bench
