// The trial host's command line.
#include "trialhost/host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace trialhost
