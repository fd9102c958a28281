// The picker's benchmark: the picker on a generated entries file of
// 1,000,000 lines, timed against `wc -l` reading the same file twice (the
// picker reads it once to count and again up to the chosen line), and the
// picker's peak memory. The file is read from the page cache in every run.
// Usage: picker_bench BIN_DIR. Prints rows of the table run.sh heads.
#include <exception>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kRounds = 7;
constexpr char kDisplayStart[] = "\x1B[1;33;40m\x1B[5;10H";

// Entries as callers type them: lengths from 10 to 89, CR LF ends.
std::string EntriesText() {
  std::string text;
  uint32_t state = 12345;
  for (int i = 0; i < kLines; ++i) {
    state = state * 1103515245u + 12345u;
    std::size_t length = 10 + (state >> 16) % 80;
    std::string line = "entry " + std::to_string(i) + " ";
    while (line.size() < length) line += static_cast<char>('a' + (line.size() * 7 + i) % 26);
    text += line;
    text += "\r\n";
  }
  return text;
}

void PickerBench(const std::string& picker) {
  platform::TempDir dir;
  std::string entries = dir.PathOf("pelnix.dat");
  std::string display = dir.PathOf("news.ans");
  dir.Write("pelnix.dat", EntriesText());
  dir.Write("pelnix.set", display + "\r\n" + entries + "\r\n10\r\n5\r\n14\r\n");

  std::vector<std::string> wc{"wc", "-l", entries};
  bench::RunProgram(wc);  // brings the file into the page cache
  std::vector<double> pickerSeconds, wcSeconds;
  double rss = 0;
  for (int round = 0; round < kRounds; ++round) {
    bench::TimedRun run = bench::RunProgram({picker, dir.Prefix()});
    if (run.exitCode != 0 || dir.Read("news.ans").rfind(kDisplayStart, 0) != 0) {
      bench::Fail("the picker did not write its display file");
    }
    pickerSeconds.push_back(run.seconds);
    rss = std::max(rss, bench::MaxRssMB(run.usage));
    double twoPasses = bench::RunProgram(wc).seconds;
    twoPasses += bench::RunProgram(wc).seconds;
    wcSeconds.push_back(twoPasses);
  }

  double pickerMedian = bench::Percentile(pickerSeconds, 0.5);
  double wcMedian = bench::Percentile(wcSeconds, 0.5);
  double ratio = pickerMedian / wcMedian;
  bench::PrintRow("Picker on 1,000,000 lines (median of 7)",
                  bench::Fixed(pickerMedian * 1000, 1) + " ms", "", true);
  bench::PrintRow("Two `wc -l` passes, same file (median of 7)",
                  bench::Fixed(wcMedian * 1000, 1) + " ms", "", true);
  bench::PrintRow("Picker / two `wc -l` passes", bench::Fixed(ratio, 2) + "x", "<= 2x",
                  ratio <= 2.0);
  bench::PrintRow("Peak memory, picker on 1,000,000 lines", bench::Fixed(rss, 2) + " MB", "< 4 MB",
                  rss < 4.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) bench::Fail("usage: picker_bench BIN_DIR");
  try {
    PickerBench(std::string(argv[1]) + "/picker");
  } catch (const std::exception& e) {
    bench::Fail(e.what());
  }
  return 0;
}
