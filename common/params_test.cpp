// Parameters: splitting at every run of bytes of value 32 or less.
#include "common/params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/seam/platform.h"
#include "testing/command_line.h"

namespace {

// Each test sets the command line anew and then asks for its parameters, so none depends on
// another's. The cases cover splitting, where quotes and bytes from 127 up are plain characters,
// the cut of a long parameter, and a line built from program arguments.
TEST(ParamText, SplitsAtRunsOfControlBytesAndBlanks) {
  struct Case {
    std::string line;
    std::vector<std::string> params;
  } const kCases[] = {
      {"", {}},
      {"   ", {}},
      {"  a\tb", {"a", "b"}},
      {"one", {"one"}},
      {"1 2 /bbs/ /door/", {"1", "2", "/bbs/", "/door/"}},
      {std::string("a\x01\x1f\x20"
                   "b\r\n",
                   7),
       {"a", "b"}},
      {"\"quoted words\"", {"\"quoted", "words\""}},
      {std::string("x\x7f\xff y"), {"x\x7f\xff", "y"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    platform::SetCommandLineText(c.line);
    EXPECT_EQ(ParamCount(), c.params.size());
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      EXPECT_EQ(ParamText(static_cast<uint16_t>(i + 1)).View(), c.params[i]);
    }
    // One past the last walks the whole line and finds nothing; 0 is answered before the walk.
    EXPECT_EQ(ParamText(static_cast<uint16_t>(c.params.size() + 1)).View(), "");
    EXPECT_EQ(ParamText(0).View(), "");
  }
}

TEST(ParamText, LongParameterIsCutTo255) {
  platform::SetCommandLineText(std::string(300, 'p') + " next");
  // The 45 bytes cut off do not turn into a parameter of their own.
  EXPECT_EQ(ParamText(1).View(), std::string(255, 'p'));
  EXPECT_EQ(ParamText(2).View(), "next");
}

TEST(ParamText, CommandLineFromArguments) {
  char program[] = "picker", first[] = "/bbs/", second[] = "extra";
  char* argv[] = {program, first, second, nullptr};
  platform::SetCommandLine(3, argv);
  // The program's name is not counted: three arguments give two parameters.
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamText(1).View(), "/bbs/");
  EXPECT_EQ(ParamText(2).View(), "extra");
}

}  // namespace
