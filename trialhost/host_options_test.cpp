// The trial host's command line and its checks of what the door can take.
#include "trialhost/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trialhost/host_paths.h"

namespace trialhost {
namespace {

OptionsResult Parse(std::vector<std::string_view> args) { return ParseHostOptions(args); }

TEST(HostOptions, DefaultsAndBothSpellingsOfAValue) {
  const OptionsResult none = Parse({});
  EXPECT_TRUE(none.error.empty());
  EXPECT_EQ(none.options.address, "127.0.0.1");
  EXPECT_EQ(none.options.port, 2323);

  const OptionsResult given = Parse({"--port=0", "--door-dir", "/d", "--work-dir=/w", "--door",
                                     "/bin/door", "--picker=/bin/picker", "--address", "::1"});
  ASSERT_TRUE(given.error.empty()) << given.error;
  EXPECT_EQ(given.options.port, 0);
  EXPECT_EQ(given.options.doorDir, "/d");
  EXPECT_EQ(given.options.workDir, "/w");
  EXPECT_EQ(given.options.doorProgram, "/bin/door");
  EXPECT_EQ(given.options.pickerProgram, "/bin/picker");
  EXPECT_EQ(given.options.address, "::1");
  EXPECT_TRUE(Parse({"--help"}).help);
}

TEST(HostOptions, RefusesWhatItCannotUse) {
  const std::vector<std::vector<std::string_view>> kBad = {
      {"--port", "65536"}, {"--port", "12x"}, {"--port=-1"}, {"--port"},
      {"--door-dir="},     {"--colour", "x"}, {"stray"},
  };
  for (const auto& args : kBad) {
    SCOPED_TRACE(std::string(args[0]));
    EXPECT_FALSE(Parse(args).error.empty());
  }
}

TEST(DoorNameProblem, BlanksAndNamesOver79CharactersAreRefused) {
  EXPECT_EQ(DoorNameProblem("/bbs/doors/", "pelnix.dat"), "");
  EXPECT_NE(DoorNameProblem("/bbs/my doors/", "pelnix.dat"), "");
  EXPECT_NE(DoorNameProblem("/bbs/\tdoors/", "pelnix.dat"), "");
  const std::string dir69 = "/" + std::string(67, 'd') + "/";
  EXPECT_EQ(DoorNameProblem(dir69, "pelnix.dat"), "") << "exactly 79";
  EXPECT_NE(DoorNameProblem(dir69 + "x", "pelnix.dat"), "");
}

}  // namespace
}  // namespace trialhost
