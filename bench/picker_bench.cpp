// The picker on entries files of 1,000,000 and 10,000,000 lines, read from
// the page cache, round by round against one `wc -l` pass over the same
// file and against one_pass_count.cpp, which counts the lines by the text
// files' rules and draws one in the same single pass; and the picker's peak
// memory. Before it is timed, the one-pass program is held to the picker's
// count on files that exercise every line rule, and on the big files both
// are held to `wc -l`.
// Usage: picker_bench BIN_DIR [--quick] [--head]
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/report.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

constexpr char kDisplayStart[] = "\x1B[1;33;40m\x1B[5;10H";
// Column, row and colour as the picker's console shows them behind the count.
constexpr char kConsolePlace[] = "10514";

// Entries as callers type them: lengths from 10 to 89, CR LF ends; written
// a piece at a time, so the file never has to fit in memory.
void WriteEntries(const std::string& path, int lines) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) bench::Fail("cannot write " + path);
  std::string piece;
  uint32_t state = 12345;
  for (int i = 0; i < lines; ++i) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = 10 + (state >> 16) % 80;
    const std::size_t start = piece.size();
    piece += "entry " + std::to_string(i) + " ";
    while (piece.size() - start < length) {
      piece +=
          static_cast<char>('a' + ((piece.size() - start) * 7 + static_cast<std::size_t>(i)) % 26);
    }
    piece += "\r\n";
    if (piece.size() >= (1 << 20)) {
      std::fwrite(piece.data(), 1, piece.size(), out);
      piece.clear();
    }
  }
  std::fwrite(piece.data(), 1, piece.size(), out);
  if (std::fclose(out) != 0) bench::Fail("cannot write " + path);
}

// A run to its end with standard output and standard error kept.
e2e::RunResult Run(const std::string& program, const std::vector<std::string>& args) {
  e2e::RunOptions options;
  options.args = args;
  return e2e::RunProgram(program, options);
}

struct Draw {
  uint64_t count = 0;
  std::string line;
};

// The picker's count and chosen line: its console says "Getting Number K
// Of N" followed directly by the place digits and the line, which the
// display file holds behind its two sequences.
Draw PickerDraw(const std::string& picker, const platform::TempDir& dir) {
  e2e::RunResult run = Run(picker, {dir.Prefix()});
  const std::string display = dir.Read("news.ans");
  if (run.exitCode != 0 || display.rfind(kDisplayStart, 0) != 0) {
    bench::Fail("the picker did not write its display file");
  }
  Draw draw;
  draw.line = display.substr(sizeof kDisplayStart - 1);
  const std::size_t of = run.errors.find(" Of ");
  const std::size_t tail = draw.line.size() + sizeof kConsolePlace - 1;
  if (of == std::string::npos || run.errors.size() < of + 4 + tail) {
    bench::Fail("the picker's console did not announce the count");
  }
  draw.count = std::stoull(run.errors.substr(of + 4, run.errors.size() - tail - of - 4));
  return draw;
}

// one_pass_count's output: "CHOSEN COUNT", then the line.
Draw OnePassDraw(const std::string& counter, const std::string& file) {
  e2e::RunResult run = Run(counter, {file});
  const std::size_t blank = run.output.find(' ');
  const std::size_t end = run.output.find('\n');
  if (run.exitCode != 0 || blank == std::string::npos || end == std::string::npos) {
    bench::Fail("one_pass_count failed on " + file);
  }
  Draw draw;
  draw.count = std::stoull(run.output.substr(blank + 1, end - blank - 1));
  draw.line = run.output.substr(end + 1, run.output.size() - end - 2);
  return draw;
}

void WriteSettings(const platform::TempDir& dir) {
  dir.Write("pelnix.set",
            dir.PathOf("news.ans") + "\r\n" + dir.PathOf("pelnix.dat") + "\r\n10\r\n5\r\n14\r\n");
}

// Where the display file can live in memory: a tmpfs, whose sync costs
// nothing. "" when the machine has none at /dev/shm.
std::string MemoryDisplayFile() {
  struct statfs fs {};
  if (statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return "";
  return "/dev/shm/pelnix-bench-" + std::to_string(getpid()) + ".ans";
}

// Files where each line rule decides the count; a single line also decides
// the chosen one.
void CheckSameRules(const std::string& picker, const std::string& counter) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string longLine(300, 'x');
  // A CR as the last byte of the first 64 KiB read (both programs read
  // that much at a time), its LF the first byte of the next.
  const std::string split = std::string((1 << 16) - 1, 'y') + "\r\nb";
  const Case kCases[] = {
      {"empty", ""},
      {"no line end", "abc"},
      {"CR LF", "abc\r\n"},
      {"lone CR", "a\rb"},
      {"lone LF is a byte", "a\nb\r\n"},
      {"LF starts the next line", "a\r\n\nb"},
      {"empty line", "a\r\r\nb"},
      {"only a line end", "\r\n"},
      {"CR at the end", "a\rb\r"},
      {"end marker",
       "a\r\nb\x1A"
       "c\r\n"},
      {"end marker first",
       "\x1A"
       "a\r\n"},
      {"end marker behind a CR", "a\r\x1A\n"},
      {"255 cut", longLine + "\r\n"},
      {"CR LF across blocks", split},
  };
  platform::TempDir dir;
  WriteSettings(dir);
  for (const Case& c : kCases) {
    dir.Write("pelnix.dat", c.bytes);
    const Draw mine = PickerDraw(picker, dir);
    const Draw theirs = OnePassDraw(counter, dir.PathOf("pelnix.dat"));
    if (mine.count != theirs.count || (mine.count == 1 && mine.line != theirs.line)) {
      bench::Fail(std::string("one_pass_count and the picker differ on the case ") + c.name + ": " +
                  std::to_string(theirs.count) + " lines against " + std::to_string(mine.count));
    }
  }
}

uint64_t WcCount(const std::string& file) {
  e2e::RunResult run = Run("wc", {"-l", file});
  if (run.exitCode != 0) bench::Fail("wc -l failed");
  return std::stoull(run.output);
}

void PickerRows(const std::string& bin, int lines, const char* linesText, int rounds) {
  const std::string picker = bin + "/picker";
  const std::string counter = bin + "/one_pass_count";
  platform::TempDir dir;
  WriteSettings(dir);
  const std::string entries = dir.PathOf("pelnix.dat");
  WriteEntries(entries, lines);

  // These runs also bring the file into the page cache.
  const uint64_t wc = WcCount(entries);
  if (wc != static_cast<uint64_t>(lines) || PickerDraw(picker, dir).count != wc ||
      OnePassDraw(counter, entries).count != wc) {
    bench::Fail(std::string("the picker, one_pass_count and wc -l disagree on ") + linesText +
                " lines");
  }

  // The same count with the display file in memory, which takes out the
  // fixed cost of replacing it on the disk (its sync, the rename and the
  // directory's sync), where the machine has a tmpfs.
  platform::TempDir inMemory;
  const std::string memoryDisplay = MemoryDisplayFile();
  if (!memoryDisplay.empty()) {
    inMemory.Write("pelnix.set", memoryDisplay + "\r\n" + entries + "\r\n10\r\n5\r\n14\r\n");
  }

  std::vector<double> wcSeconds, onePassSeconds, pickerSeconds, memorySeconds;
  double peakMB = 0;
  for (int r = 0; r < rounds; ++r) {
    wcSeconds.push_back(bench::RunProgram({"wc", "-l", entries}).seconds);
    onePassSeconds.push_back(bench::RunProgram({counter, entries}).seconds);
    bench::TimedRun run = bench::RunProgram({picker, dir.Prefix()});
    if (run.exitCode != 0) bench::Fail("the picker failed");
    pickerSeconds.push_back(run.seconds);
    peakMB = std::max(peakMB, bench::MaxRssMB(run.usage));
    if (!memoryDisplay.empty()) {
      bench::TimedRun inMemoryRun = bench::RunProgram({picker, inMemory.Prefix()});
      if (inMemoryRun.exitCode != 0) bench::Fail("the picker failed with its display in memory");
      memorySeconds.push_back(inMemoryRun.seconds);
    }
  }
  if (!memoryDisplay.empty()) std::remove(memoryDisplay.c_str());

  auto ms = [](const std::vector<double>& s) {
    return bench::Fixed(bench::SpreadOf(s).median * 1000, 1) + " ms";
  };
  const bench::Spread toWc = bench::SpreadOf(bench::Ratios(pickerSeconds, wcSeconds));
  const std::string name = std::string("Picker, ") + linesText + " lines";
  bench::PrintRow({name + ", against one wc -l pass", ms(pickerSeconds), ms(wcSeconds) + ", wc -l",
                   bench::RatioText(toWc), "<= 1.25x", bench::Judge(toWc.median <= 1.25)});
  bench::PrintRow({name + ", against one counting pass", ms(pickerSeconds),
                   ms(onePassSeconds) + ", one_pass_count",
                   bench::RatioText(bench::SpreadOf(bench::Ratios(pickerSeconds, onePassSeconds))),
                   "", bench::Verdict::kNoGoal});
  if (!memoryDisplay.empty()) {
    bench::PrintRow({name + ", display file on tmpfs", ms(memorySeconds), ms(wcSeconds) + ", wc -l",
                     bench::RatioText(bench::SpreadOf(bench::Ratios(memorySeconds, wcSeconds))), "",
                     bench::Verdict::kNoGoal});
  }
  bench::PrintRow({"Peak memory, picker, " + std::string(linesText) + " lines",
                   bench::Fixed(peakMB, 2) + " MB", "-", "-", "< 4 MB", bench::Judge(peakMB < 4)});
}

}  // namespace

int main(int argc, char** argv) {
  return bench::RunBenchmark([&] {
    const bench::Options options =
        bench::ParseOptions(argc, argv, "picker_bench BIN_DIR [--quick] [--head]");
    const int rounds = options.quick ? 3 : 9;
    CheckSameRules(options.bin + "/picker", options.bin + "/one_pass_count");
    PickerRows(options.bin, 1000000, "1,000,000", rounds);
    PickerRows(options.bin, 10000000, "10,000,000", rounds);
  });
}
