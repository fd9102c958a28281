// The decoder of a caller's answers to the character-mode offer: what it
// takes, what it answers, and that it never takes a typed byte.
#include "trialhost/telnet_greeting.h"

#include <gtest/gtest.h>

#include <vector>

namespace trialhost {
namespace {

using platform::kTelnetDo;
using platform::kTelnetDont;
using platform::kTelnetIac;
using platform::kTelnetSb;
using platform::kTelnetSe;
using platform::kTelnetWill;
using platform::kTelnetWont;

using Bytes = std::vector<uint8_t>;

// Each row gives one input and everything a single call must report for it. The numbers in the
// byte lists are option codes: 1 is echo and 3 is suppress-go-ahead, the two the host offers, so a
// DO or DONT for them settles an offer and draws no answer.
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
  // Rows are positional, and the three bools in a row are dataAhead, incomplete and answered, in
  // that order; swapping two still compiles. In the closed subnegotiation row, the doubled IAC is
  // an escaped 255 and does not end the block. The block runs through IAC SE, 9 bytes, which
  // leaves 'k' as typing.
  const Case kCases[] = {
      {"both accepted",
       {kTelnetIac, kTelnetDo, 1, kTelnetIac, kTelnetDo, 3},
       6,
       false,
       false,
       true,
       {}},
      {"accepted, then typing",
       {kTelnetIac, kTelnetDo, 1, kTelnetIac, kTelnetDo, 3, 'a', 'b'},
       6,
       true,
       false,
       true,
       {}},
      {"refused echo still counts as answered",
       {kTelnetIac, kTelnetDont, 1, kTelnetIac, kTelnetDo, 3},
       6,
       false,
       false,
       true,
       {}},
      {"only one answered yet", {kTelnetIac, kTelnetDo, 3}, 3, false, false, false, {}},
      {"typing first", {'x', kTelnetIac, kTelnetDo, 1}, 0, true, false, false, {}},
      {"a typed 255 is data",
       {kTelnetIac, kTelnetIac, kTelnetIac, kTelnetDo, 1},
       0,
       true,
       false,
       false,
       {}},
      {"command cut after IAC", {kTelnetIac, kTelnetDo, 1, kTelnetIac}, 3, false, true, false, {}},
      {"command cut after the verb", {kTelnetIac, kTelnetDo}, 0, false, true, false, {}},
      {"the client offers its window size: refused",
       {kTelnetIac, kTelnetWill, 31},
       3,
       false,
       false,
       false,
       {kTelnetIac, kTelnetDont, 31}},
      {"the client asks us for binary: declined",
       {kTelnetIac, kTelnetDo, 0},
       3,
       false,
       false,
       false,
       {kTelnetIac, kTelnetWont, 0}},
      {"WONT and DONT of other options need no answer",
       {kTelnetIac, kTelnetWont, 24, kTelnetIac, kTelnetDont, 0},
       6,
       false,
       false,
       false,
       {}},
      {"subnegotiation skipped, IAC IAC inside it too",
       {kTelnetIac, kTelnetSb, 24, 0, kTelnetIac, kTelnetIac, 'v', kTelnetIac, kTelnetSe, 'k'},
       9,
       true,
       false,
       false,
       {}},
      {"subnegotiation not closed yet",
       {kTelnetIac, kTelnetSb, 24, 0, 'v'},
       0,
       false,
       true,
       false,
       {}},
      {"two-byte commands skipped",
       {kTelnetIac, 241, kTelnetIac, 249, 'z'},
       4,
       true,
       false,
       false,
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The state must be new for each row because answers accumulate in it. If it were shared, the
    // first row's two DOs would make the "only one answered yet" row report answered.
    GreetingState state;
    const GreetingStep step = ReadGreetingReplies(c.in, state);
    EXPECT_EQ(step.consumed, c.consumed);
    EXPECT_EQ(step.dataAhead, c.dataAhead);
    EXPECT_EQ(step.incomplete, c.incomplete);
    EXPECT_EQ(GreetingAnswered(state), c.answered);
    EXPECT_EQ(step.answers, c.answers);
  }
}

// The same state goes through both calls, so the refusals have to be remembered within one buffer
// and also from one call to the next.
TEST(TelnetGreeting, RepeatedRequestsAreAnsweredOnceSoNothingLoops) {
  GreetingState state;
  const Bytes twice = {kTelnetIac, kTelnetWill, 24, kTelnetIac, kTelnetDo, 0,
                       kTelnetIac, kTelnetWill, 24, kTelnetIac, kTelnetDo, 0};
  // Twelve bytes hold four requests but only two distinct ones, so six bytes come back: DONT for
  // the caller's WILL 24, WONT for its DO 0.
  EXPECT_EQ(ReadGreetingReplies(twice, state).answers,
            (Bytes{kTelnetIac, kTelnetDont, 24, kTelnetIac, kTelnetWont, 0}));
  EXPECT_TRUE(ReadGreetingReplies(twice, state).answers.empty());
}

TEST(TelnetGreeting, AnswersArrivingInPiecesAreReadWhenWhole) {
  GreetingState state;
  const Bytes first = {kTelnetIac, kTelnetDo};
  const GreetingStep cut = ReadGreetingReplies(first, state);
  EXPECT_TRUE(cut.incomplete);
  EXPECT_EQ(cut.consumed, 0u);
  // The host takes nothing of a cut command, so the next look sees it whole.
  const Bytes whole = {kTelnetIac, kTelnetDo, 1, kTelnetIac, kTelnetDont, 3};
  // The buffer starts again at the IAC because the cut call consumed 0. Passing only the remaining
  // bytes would put the option byte 1 first, where it would read as typing.
  const GreetingStep step = ReadGreetingReplies(whole, state);
  EXPECT_EQ(step.consumed, 6u);
  EXPECT_TRUE(GreetingAnswered(state));
  EXPECT_TRUE(state.echoAccepted);
  // The flag is also false before any reply, so it shows a refusal only together with the
  // GreetingAnswered check above.
  EXPECT_FALSE(state.suppressGoAheadAccepted);
}

}  // namespace
}  // namespace trialhost
