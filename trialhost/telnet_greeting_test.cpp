// The decoder of a caller's answers to the character-mode offer: what it
// takes, what it answers, and that it never takes a typed byte.
#include "trialhost/telnet_greeting.h"

#include <gtest/gtest.h>

#include <vector>

namespace trialhost {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(TelnetGreeting, ReadsTheAnswersOfAClientAndStopsAtTyping) {
  struct Case {
    const char* name;
    Bytes in;
    std::size_t consumed;
    bool dataAhead;
    bool incomplete;
    bool answered;
    Bytes answers;
  };
  const Case kCases[] = {
      {"both accepted", {kIac, kDo, 1, kIac, kDo, 3}, 6, false, false, true, {}},
      {"accepted, then typing", {kIac, kDo, 1, kIac, kDo, 3, 'a', 'b'}, 6, true, false, true, {}},
      {"refused echo still counts as answered",
       {kIac, kDont, 1, kIac, kDo, 3},
       6,
       false,
       false,
       true,
       {}},
      {"only one answered yet", {kIac, kDo, 3}, 3, false, false, false, {}},
      {"typing first", {'x', kIac, kDo, 1}, 0, true, false, false, {}},
      {"a typed 255 is data", {kIac, kIac, kIac, kDo, 1}, 0, true, false, false, {}},
      {"command cut after IAC", {kIac, kDo, 1, kIac}, 3, false, true, false, {}},
      {"command cut after the verb", {kIac, kDo}, 0, false, true, false, {}},
      {"the client offers its window size: refused",
       {kIac, kWill, 31},
       3,
       false,
       false,
       false,
       {kIac, kDont, 31}},
      {"the client asks us for binary: declined",
       {kIac, kDo, 0},
       3,
       false,
       false,
       false,
       {kIac, kWont, 0}},
      {"WONT and DONT of other options need no answer",
       {kIac, kWont, 24, kIac, kDont, 0},
       6,
       false,
       false,
       false,
       {}},
      {"subnegotiation skipped, IAC IAC inside it too",
       {kIac, kSb, 24, 0, kIac, kIac, 'v', kIac, kSe, 'k'},
       9,
       true,
       false,
       false,
       {}},
      {"subnegotiation not closed yet", {kIac, kSb, 24, 0, 'v'}, 0, false, true, false, {}},
      {"two-byte commands skipped", {kIac, 241, kIac, 249, 'z'}, 4, true, false, false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    GreetingState state;
    const GreetingStep step = ReadGreetingReplies(c.in, state);
    EXPECT_EQ(step.consumed, c.consumed);
    EXPECT_EQ(step.dataAhead, c.dataAhead);
    EXPECT_EQ(step.incomplete, c.incomplete);
    EXPECT_EQ(GreetingAnswered(state), c.answered);
    EXPECT_EQ(step.answers, c.answers);
  }
}

TEST(TelnetGreeting, RepeatedRequestsAreAnsweredOnceSoNothingLoops) {
  GreetingState state;
  const Bytes twice = {kIac, kWill, 24, kIac, kDo, 0, kIac, kWill, 24, kIac, kDo, 0};
  EXPECT_EQ(ReadGreetingReplies(twice, state).answers, (Bytes{kIac, kDont, 24, kIac, kWont, 0}));
  EXPECT_TRUE(ReadGreetingReplies(twice, state).answers.empty());
}

TEST(TelnetGreeting, AnswersArrivingInPiecesAreReadWhenWhole) {
  GreetingState state;
  const Bytes first = {kIac, kDo};
  const GreetingStep cut = ReadGreetingReplies(first, state);
  EXPECT_TRUE(cut.incomplete);
  EXPECT_EQ(cut.consumed, 0u);
  // The host takes nothing of a cut command, so the next look sees it whole.
  const Bytes whole = {kIac, kDo, 1, kIac, kDont, 3};
  const GreetingStep step = ReadGreetingReplies(whole, state);
  EXPECT_EQ(step.consumed, 6u);
  EXPECT_TRUE(GreetingAnswered(state));
  EXPECT_TRUE(state.echoAccepted);
  EXPECT_FALSE(state.suppressGoAheadAccepted);
}

}  // namespace
}  // namespace trialhost
