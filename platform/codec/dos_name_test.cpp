// The DOS name's cut: a NUL ends the name, then only 79 characters count.
#include "platform/codec/dos_name.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Builds names from byte strings and checks the kept text, emptiness and the cut mark, first over
// a table, then by feeding a kept name back in. The table pins the order of the two rules: the NUL
// is looked for first, so 79 characters, a NUL and a tail count as uncut.
TEST(DosName, EndsAtANulAndKeepsTheFirst79Characters) {
  struct Case {
    const char* what;
    std::string given;
    std::string kept;
    bool cut;
  };
  const std::string n79(79, 'n');
  const Case kCases[] = {
      {"a short name", "/bbs/pelnix.dat", "/bbs/pelnix.dat", false},
      {"empty", "", "", false},
      {"exactly 79", n79, n79, false},
      {"80", n79 + "x", n79, true},
      {"a NUL inside", std::string("pelnix.dat\0.bak", 15), "pelnix.dat", false},
      {"a NUL first", std::string("\0pelnix.dat", 11), "", false},
      {"a NUL right behind 79", n79 + std::string("\0tail", 5), n79, false},
      {"a NUL behind 80", n79 + "x" + std::string("\0tail", 5), n79, true},
      {"blanks and both separators count", "c:\\bbs dir/x y", "c:\\bbs dir/x y", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DosName name(c.given);
    EXPECT_EQ(name.View(), c.kept);
    EXPECT_EQ(name.Empty(), c.kept.empty());
    EXPECT_EQ(name.cut, c.cut);
  }
}

TEST(DosName, CuttingAgainChangesNothing) {
  // 100 characters keep 79 and set the mark; the second name is given exactly 79, so its own mark
  // stays false.
  DosName once(std::string(100, 'a'));
  DosName twice(once.View());
  EXPECT_EQ(twice.View(), once.View());
  EXPECT_FALSE(twice.cut);
}

}  // namespace
}  // namespace platform
