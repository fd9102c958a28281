// The door's limits on a directory in front of one of its file names.
#include "platform/tools/door_names.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(DoorNames, TakesShortPathsWithoutBlanks) {
  struct Case {
    const char* name;
    std::string dir;
    std::string file;
    std::string problem;  // a part of it; "" when the door can take it
  };
  // The two slashes and 65 letters make 67 characters, and EXITINFO.BBS adds 12, which gives
  // exactly 79. One more x in the next case makes 80, the first length refused.
  const std::string dir67 = "/" + std::string(65, 'd') + "/";
  // Each refused case breaks a single limit, so its message does not depend on the order in which
  // DoorNameProblem checks them.
  const Case kCases[] = {
      {"a usual path", "/bbs/node1/", "EXITINFO.BBS", ""},
      {"exactly 79 characters", dir67, "EXITINFO.BBS", ""},
      {"80 characters", dir67 + "x", "EXITINFO.BBS", "longer than 79 characters"},
      {"a blank", "/bbs/node 1/", "CONFIG.RA", "a blank or a control character"},
      {"a tab", "/bbs/node\t1/", "CONFIG.RA", "a blank or a control character"},
      {"the current directory", "", "pelnix.ctl", ""},
      {"a backslash inside a name", "x/back\\slash/", "DOOR32.SYS", "it holds a \\"},
      {"a closing backslash", "/bbs\\", "pelnix.ctl", "it holds a \\"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string problem = DoorNameProblem(c.dir, c.file);
    // An empty part would be found in any message, so an accepted path is compared with ""
    // instead.
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

TEST(DoorNames, ClosesADirectoryWithASlash) {
  EXPECT_EQ(WithClosingSlash("/bbs"), "/bbs/");
  EXPECT_EQ(WithClosingSlash("/bbs/"), "/bbs/");
  // A slash added here would turn the current directory into the root.
  EXPECT_EQ(WithClosingSlash(""), "");
}

}  // namespace
}  // namespace platform
