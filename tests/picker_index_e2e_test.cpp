// The built picker on a wall of many blocks: the line it shows is the line
// whose number it announces, counted from 1, wherever in the file it lies,
// also with a last line that has no line end, an end marker that hides the
// rest, and lines whose CR LF and lone CR ends are mixed. The file's lines
// are known to the test, so it needs no reading rules of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/picker_texts.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

using platform::TempDir;
using std::string;

const string kHead = "\x1b[1;33;40m\x1b[5;10H";

TEST(PickerIndex, ShowsTheAnnouncedLineOfALargeWall) {
  struct Case {
    const char* what;
    string tail;        // behind the numbered lines
    std::size_t extra;  // lines the tail adds
  } const kCases[] = {
      {"every line ended", "", 0},
      {"a last line without its end", "the very last", 1},
      {"an end marker before more lines", "\x1a" + Lines({"hidden", "hidden"}), 0},
  };
  constexpr int kLines = 300000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<string> lines;
    string wall;
    for (int i = 0; i < kLines; ++i) {
      // Appended to a string rather than a literal plus a temporary, which
      // GCC 12 for ARM warns of, wrongly, as an overlapping copy.
      lines.push_back(string("entry ").append(std::to_string(i)));
      if (i % 7 == 0) lines.back() += " " + string(40, 'x');
      wall += lines.back() + (i % 5 == 0 ? "\r" : "\r\n");
    }
    if (c.extra != 0) lines.push_back(c.tail);
    wall += c.tail;
    dir.Write("pelnix.dat", wall);
    dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
    for (int run = 0; run < 4; ++run) {
      RunOptions options;
      options.args = {dir.Prefix()};
      options.workingDirectory = dir.Path();
      RunResult r = RunProgram(ProgramPath("picker"), options);
      ASSERT_EQ(r.exitCode, 0) << r.output;
      unsigned long number = 0;
      ASSERT_EQ(std::sscanf(r.errors.c_str(), "Getting Number %lu Of", &number), 1) << r.errors;
      ASSERT_GE(number, 1u);
      ASSERT_LE(number, lines.size());
      EXPECT_EQ(r.errors, "Getting Number " + std::to_string(number) + " Of " +
                              std::to_string(lines.size()) + "10514" + lines[number - 1]);
      EXPECT_EQ(dir.Read("news.ans"), kHead + lines[number - 1]);
    }
  }
}

}  // namespace
}  // namespace e2e
