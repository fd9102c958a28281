// Tests of key input and the pause on the fake line, keyboard and clock: the
// key table from both sides, the order in which the sides are asked, the
// idle waits between polls, the pause's length, and the two carrier-loss
// endings.
#include "doorkit/key_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "doorkit/remote.h"
#include "testing/door_screen_bytes.h"
#include "testing/fake_platform.h"
#include "testing/kit_fixtures.h"

namespace {

using namespace std::string_literals;

using FakeKit = kit_test::CallKit;

// A row is written with designated initializers, so whatever it leaves out keeps the default given
// here: no input on that side, a remote call, and a first key that must come back without any idle
// time.
struct KeyCase {
  const char* name;
  std::string remote = {};  // the caller's bytes, waiting from the start
  std::string local = {};   // local keys, waiting from the start
  // One moment serves both late inputs; it has no effect in a row where lateRemote and lateLocal
  // are both empty.
  uint64_t lateAtMs = 0;
  std::string lateRemote = {};  // the caller's bytes arriving at lateAtMs
  std::string lateLocal = {};   // local keys pressed at lateAtMs
  bool localMode = false;
  // The length of this list also sets how often the test calls ReadKeyCode. A key the row fails to
  // list is not read, and shows up as a left-over byte instead.
  std::vector<int> codes = {};  // successive ReadKeyCode results
  // This tells the ways out of the ESC wait apart: 0 when the rest was already there, 250 when the
  // wait ran its full length, and a value such as 100 when input at that moment ended it.
  uint64_t firstAtMs = 0;       // when the first code is returned
};

// Strings that hold a 0 byte need the s suffix, since a plain literal converted to std::string
// would stop at the 0. Rows with a trailing 'x', 'q' or '~' show where a sequence ends: "\x1b[2~x"
// gives 255 and then 'x', so the whole sequence is taken and nothing after it. Timing matters as
// much as bytes: after "\x1b[12" the '~' at 600 ms comes too late, so 255 is returned at 250 ms
// and '~' becomes a key of its own, while "5~" at 200 ms still completes "\x1b[1".
const KeyCase kKeyCases[] = {
    // The caller's ESC sequences.
    {.name = "caller Up", .remote = "\x1b[A", .codes = {200}},
    {.name = "caller Down", .remote = "\x1b[B", .codes = {208}},
    {.name = "caller Right", .remote = "\x1b[C", .codes = {204}},
    {.name = "caller Left", .remote = "\x1b[D", .codes = {206}},
    {.name = "caller Home is unmapped", .remote = "\x1b[H", .codes = {255}},
    {.name = "caller Insert is one key", .remote = "\x1b[2~x", .codes = {255, 'x'}},
    {.name = "caller Delete is one key", .remote = "\x1b[3~", .codes = {255}},
    {.name = "caller F1, vt", .remote = "\x1b[11~", .codes = {255}},
    {.name = "caller Ctrl-Up is unmapped", .remote = "\x1b[1;5A", .codes = {255}},
    {.name = "caller sequence with a final @", .remote = "\x1b[2@x", .codes = {255, 'x'}},
    {.name = "caller sequence broken by a byte", .remote = "\x1b[2 q", .codes = {255, 'q'}},
    {.name = "caller ESC [ and a byte that cannot continue",
     .remote = "\x1b[\rx",
     .codes = {255, 'x'}},
    {.name = "caller sequence cut short",
     .remote = "\x1b[12",
     .lateAtMs = 600,
     .lateRemote = "~",
     .codes = {255, '~'},
     .firstAtMs = 250},
    {.name = "caller sequence rest arrives within each wait",
     .remote = "\x1b[1",
     .lateAtMs = 200,
     .lateRemote = "5~",
     .codes = {255},
     .firstAtMs = 200},
    {.name = "caller application Up", .remote = "\x1bOA", .codes = {200}},
    {.name = "caller application Down", .remote = "\x1bOB", .codes = {208}},
    {.name = "caller application Right", .remote = "\x1bOC", .codes = {204}},
    {.name = "caller application Left", .remote = "\x1bOD", .codes = {206}},
    {.name = "caller F1, application", .remote = "\x1bOP", .codes = {255}},
    {.name = "caller ESC O and a digit", .remote = "\x1bO5", .codes = {'O', '5'}},
    {.name = "caller lone ESC", .remote = "\x1b", .codes = {27}, .firstAtMs = 250},
    {.name = "local key ends the ESC wait and stays",
     .remote = "\x1b",
     .lateAtMs = 50,
     .lateLocal = "k",
     .codes = {27, 'k'},
     .firstAtMs = 50},
    {.name = "caller ESC x loses the ESC", .remote = "\x1bx", .codes = {'x'}, .firstAtMs = 250},
    {.name = "caller two ESC", .remote = "\x1b\x1b", .codes = {27}, .firstAtMs = 250},
    {.name = "caller ESC [ alone", .remote = "\x1b[", .codes = {'['}, .firstAtMs = 250},
    {.name = "caller sequence rest arrives in the wait",
     .remote = "\x1b",
     .lateAtMs = 100,
     .lateRemote = "[A",
     .codes = {200},
     .firstAtMs = 100},
    {.name = "caller sequence rest arrives too late",
     .remote = "\x1b",
     .lateAtMs = 300,
     .lateRemote = "[A",
     .codes = {27, '[', 'A'},
     .firstAtMs = 250},
    {.name = "local ESC with the caller's [A waiting",
     .remote = "[A",
     .local = "\x1b",
     .codes = {200}},
    {.name = "local lone ESC", .local = "\x1b", .codes = {27}, .firstAtMs = 250},
    {.name = "local ESC [A is not a sequence", .local = "\x1b[A", .codes = {27, '[', 'A'}},

    // Extended pairs, from both sides.
    {.name = "local Up", .local = "\0\x48"s, .codes = {200}},
    {.name = "local Down", .local = "\0\x50"s, .codes = {208}},
    {.name = "local Left", .local = "\0\x4b"s, .codes = {206}},
    {.name = "local Right", .local = "\0\x4d"s, .codes = {204}},
    {.name = "local Delete", .local = "\0\x53"s, .codes = {205}},
    {.name = "local F1", .local = "\0\x3b"s, .codes = {255}},
    {.name = "local 0,8", .local = "\0\x08"s, .codes = {207}},
    {.name = "local Alt-T", .local = "\0\x14"s, .codes = {209}},
    {.name = "local Alt-C", .local = "\0\x2e"s, .codes = {210}},
    {.name = "local Alt-J", .local = "\0\x24"s, .codes = {211}},
    {.name = "local 0,27", .local = "\0\x1b"s, .codes = {27}},
    {.name = "local 0,254", .local = "\0\xfe"s, .codes = {254}},
    {.name = "caller Up pair", .remote = "\0\x48"s, .codes = {200}},
    {.name = "caller Delete pair", .remote = "\0\x53"s, .codes = {205}},
    {.name = "caller F1", .remote = "\0\x3b"s, .codes = {255}},
    {.name = "caller 0,27", .remote = "\0\x1b"s, .codes = {27}},
    {.name = "caller 0,254", .remote = "\0\xfe"s, .codes = {254}},
    {.name = "caller 0 alone", .remote = "\0"s, .codes = {0}},
    {.name = "caller 0 and a late byte",
     .remote = "\0"s,
     .lateAtMs = 10,
     .lateRemote = "H",
     .codes = {0, 'H'}},
    {.name = "local 0, caller's scan code", .remote = "\x48", .local = "\0"s, .codes = {200}},
    {.name = "caller ESC 0 H", .remote = "\x1b\0\x48"s, .codes = {200}},

    // Plain bytes, and both sides at once.
    {.name = "plain bytes stand for themselves",
     .remote = "a\x08\r\x7f\xc8\xff",
     .codes = {'a', 8, 13, 127, 200, 255}},
    {.name = "local side wins a tie", .remote = "R", .local = "L", .codes = {'L', 'R'}},

    // LocalMode: the first byte from the local keyboard only, the rest of an
    // ESC sequence still from the line, and the ESC wait ended by local keys.
    {.name = "local mode lone ESC",
     .local = "\x1b",
     .localMode = true,
     .codes = {27},
     .firstAtMs = 250},
    {.name = "local mode key ends the ESC wait",
     .local = "\x1b",
     .lateAtMs = 100,
     .lateLocal = "k",
     .localMode = true,
     .codes = {27, 'k'},
     .firstAtMs = 100},
    {.name = "local mode ESC takes the caller's [A",
     .remote = "[A",
     .local = "\x1b",
     .localMode = true,
     .codes = {200}},
    {.name = "local mode caller's bytes do not end the ESC wait",
     .local = "\x1b",
     .lateAtMs = 100,
     .lateRemote = "[B",
     .localMode = true,
     .codes = {208},
     .firstAtMs = 250},
    {.name = "local mode Down pair", .local = "\0\x50"s, .localMode = true, .codes = {208}},
};

// Each row gets a fresh kit with its clock at 0, so the times in the table are absolute and no
// state carries over from the row before.
TEST(KeyInput, KeyTable) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    FakeKit run(c.localMode);
    if (!c.remote.empty()) run.line.Deliver(c.remote, 0);
    if (!c.local.empty()) run.keyboard.Press(c.local, 0);
    if (!c.lateRemote.empty()) run.line.Deliver(c.lateRemote, c.lateAtMs);
    if (!c.lateLocal.empty()) run.keyboard.Press(c.lateLocal, c.lateAtMs);

    std::vector<int> codes;
    // Filled once, after the first key; the times of later keys are not checked.
    std::optional<uint64_t> firstAt;
    // RunToEnd gives back an exit code when the run ends inside the body, and nothing when the
    // body simply returns, which is what each row expects.
    std::optional<int> ended = platform::RunToEnd([&] {
      for (std::size_t i = 0; i < c.codes.size(); ++i) {
        codes.push_back(ReadKeyCode());
        if (!firstAt) firstAt = run.clock.monotonicMs;
      }
    });
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(codes, c.codes);
    // An empty optional equals no number, so this also fails if the run ended before the first key
    // came back.
    EXPECT_EQ(firstAt, c.firstAtMs);
    // The latest input in the table is due at 600 ms, so one more second makes all of it due
    // before the left-over checks. Without this step a late byte that was wrongly left unread
    // could go unnoticed.
    run.clock.Advance(1000);
    EXPECT_FALSE(run.keyboard.KeyWaiting()) << "a local key is left over";
    // 0xFFFF is the answer of an empty line. It lies outside the range of a byte, so even a
    // waiting 0xFF is told apart from no byte at all.
    EXPECT_EQ(run.line.Peek(0), 0xFFFF) << "a caller's byte is left over";
  }
}

// Whether a code stands for a key rather than a byte typed as it is. Each
// case follows a translated key, so a flag left over from it shows.
TEST(KeyInput, MarksTheCodesTranslatedFromSequencesAndPairs) {
  struct Case {
    const char* name;
    std::string remote;
    int code;
    bool translated;
  };
  // Several codes occur with both flags, which is why the code alone is not enough: 206 is Left
  // when it comes from "\x1bOD" or a pair, but a typed character when the byte 0xCE arrives. In
  // the same way 27 is translated as the pair 0, 27 and not translated as a lone ESC.
  const Case kCases[] = {
      {"cursor sequence", "\x1b[C", 204, true},
      {"application cursor key", "\x1bOD", 206, true},
      {"unmapped sequence", "\x1b[3~", 255, true},
      {"extended pair", "\0\x4b"s, 206, true},
      {"Escape as a pair", "\0\x1b"s, 27, true},
      {"pair behind a lost ESC", "\x1b\0\x48"s, 200, true},
      {"206 typed", "\xce", 206, false},
      {"255 typed", "\xff", 255, false},
      {"lone ESC", "\x1b", 27, false},
      {"ESC x loses the ESC", "\x1bx", 'x', false},
      {"ESC [ alone", "\x1b[", '[', false},
      {"lone 0", "\0"s, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit run;
    // The local Right pair is there at once and the caller's bytes follow at 10 ms, so the pair is
    // read first and leaves the flag set for the case proper.
    run.keyboard.Press("\0\x4d"s, 0);
    run.line.Deliver(c.remote, 10);
    ASSERT_EQ(ReadKeyCode(), 204);
    // An assertion, because the case proves nothing about clearing the flag unless it was set
    // beforehand.
    ASSERT_TRUE(DoorState.KeyTranslated);
    EXPECT_EQ(ReadKeyCode(), c.code);
    EXPECT_EQ(DoorState.KeyTranslated, c.translated);
  }
}

// In a trace, "kbhit status" is one look at the local keyboard with the carrier check that follows
// it, and "peek status" is the same for the caller's line; getch and recv take the byte. Any
// added, dropped or reordered poll changes the string and fails the row.
struct TraceCase {
  const char* name;
  bool localMode;
  std::string local;
  std::string remote;
  char key;
  std::string trace;
};

// One idle wait without a time limit, which the key at 100 ms ends: the
// local side is asked first, the line only when no local key waits, and the
// winner's side is asked again.
const TraceCase kFirstCharTraces[] = {
    {"caller's byte", false, "", "a", 'a',
     "kbhit status peek status kbhit status peek status kbhit status recv"},
    {"local key", false, "a", "", 'a', "kbhit status peek status kbhit status kbhit status getch"},
    {"local mode never peeks", true, "a", "x", 'a', "kbhit status kbhit status getch"},
};

// The key comes at 100 ms rather than at the start, so the first round of polls finds nothing and
// the code has to idle once.
TEST(KeyInput, WaitForFirstCharAsksSidesInOrderAndIdles) {
  for (const TraceCase& c : kFirstCharTraces) {
    SCOPED_TRACE(c.name);
    FakeKit run(c.localMode);
    if (!c.local.empty()) run.keyboard.Press(c.local, 100);
    if (!c.remote.empty()) run.line.Deliver(c.remote, 100);
    EXPECT_EQ(ReadKeyCode(), c.key);
    EXPECT_EQ(run.trace.Joined(), c.trace);
    // Exactly one wait, asked for without a limit. Waiting in slices would list several entries
    // here even though the key came back at the right time.
    EXPECT_EQ(run.wait.maxMsAsked, std::vector<uint32_t>{platform::Wait::kNoTimeLimit});
    EXPECT_EQ(run.clock.monotonicMs, 100u);
    // A local call never reads the line, so its idle waits leave it out.
    EXPECT_EQ(run.wait.lastWatchedLine, !c.localMode);
  }
}

struct WaitingCase {
  const char* name;
  bool localMode;
  bool carrier;
  std::string local;
  std::string remote;
  bool waiting;
  std::string trace;
};

// The leading "status" is KeyWaiting's own carrier check, made before either side is asked. The
// 0xFF row guards against mistaking that byte for the empty line's 0xFFFF, and the last row shows
// that a missing carrier does not end a local run.
const WaitingCase kWaitingCases[] = {
    {"nothing", false, true, "", "", false, "status kbhit status peek status"},
    {"local key, line not asked", false, true, "k", "", true, "status kbhit status"},
    {"caller's byte", false, true, "", "x", true, "status kbhit status peek status"},
    {"caller's 0xFF byte", false, true, "", "\xff", true, "status kbhit status peek status"},
    {"local mode ignores the caller", true, true, "", "x", false, "status kbhit status"},
    {"local mode local key", true, true, "k", "", true, "status kbhit status"},
    {"local mode without carrier", true, false, "", "", false, "status kbhit status"},
};

TEST(KeyInput, KeyWaitingChecksCarrierThenSidesInUse) {
  for (const WaitingCase& c : kWaitingCases) {
    SCOPED_TRACE(c.name);
    FakeKit run(c.localMode);
    if (!c.carrier) run.line.DropCarrierAt(0);
    if (!c.local.empty()) run.keyboard.Press(c.local);
    if (!c.remote.empty()) run.line.Deliver(c.remote);
    EXPECT_EQ(KeyWaiting(), c.waiting);
    EXPECT_EQ(run.trace.Joined(), c.trace);
  }
}

// Even a pause of no length polls the carrier and both sides once, so repeated zero pauses still
// notice a hang-up. The deadline has then been reached already, and no idle wait is asked for.
TEST(KeyInput, PauseZeroReturnsAfterOneTest) {
  FakeKit fake;
  Pause(0);
  EXPECT_EQ(fake.trace.Joined(), "status kbhit status peek status");
  EXPECT_EQ(fake.wait.waits, 0);
}

// Two pauses in a row matter here: the first must leave the key where it is, or the second would
// run its full 600 ms.
TEST(KeyInput, WaitingKeyEndsEveryPauseAndStaysUnread) {
  struct Case {
    const char* name;
    bool local;
  } const kCases[] = {{"local key", true}, {"caller's byte", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit run;
    if (c.local) {
      run.keyboard.Press("k");
    } else {
      run.line.Deliver("k");
    }
    Pause(110);
    Pause(60);
    EXPECT_EQ(run.clock.monotonicMs, 0u);
    // These two searches have to come before ReadKeyCode, which itself adds a getch or recv to the
    // trace.
    EXPECT_EQ(run.trace.Joined().find("getch"), std::string::npos);
    EXPECT_EQ(run.trace.Joined().find("recv"), std::string::npos);
    EXPECT_EQ(ReadKeyCode(), 'k');
  }
}

// The key arrives 300 ms into a pause of 1100 ms. The clock shows that the pause ended at that
// moment, and the read after it shows that the key was left waiting.
TEST(KeyInput, KeyArrivingDuringPauseEndsIt) {
  FakeKit fake;
  fake.line.Deliver("x", 300);
  Pause(110);
  EXPECT_EQ(fake.clock.monotonicMs, 300u);
  EXPECT_EQ(ReadKeyCode(), 'x');
}

// The pause is measured on the monotonic clock, so its end must not move with the time of day.
// Starts in second 59 make the 1.1 seconds cross a minute, an hour or midnight; the last two rows
// move the wall clock by an hour while the pause is running.
TEST(KeyInput, PauseLastsItsLengthWhateverTheWallClockDoes) {
  struct Case {
    const char* name;
    platform::TimeOfDay start;
    std::optional<platform::TimeOfDay> setDuringPause;
  } const kCases[] = {
      {"within a minute", {12, 0, 10, 0}, std::nullopt},
      {"across a minute", {12, 34, 59, 50}, std::nullopt},
      {"across an hour", {12, 59, 59, 50}, std::nullopt},
      {"across midnight", {23, 59, 59, 50}, std::nullopt},
      {"clock set back", {12, 0, 0, 0}, platform::TimeOfDay{11, 0, 0, 0}},
      {"clock set forward", {12, 0, 0, 0}, platform::TimeOfDay{13, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit run;
    run.clock.SetTimeOfDay(c.start);
    if (c.setDuringPause) {
      // The hook already installed is copied into the lambda before the assignment replaces it,
      // and is called first so that it stays in force. Calling run.wait.onWait from inside would
      // call this lambda again without end.
      run.wait.onWait = [&run, &c, watchdog = run.wait.onWait] {
        watchdog();
        // The clock is set during the first wait, after the pause has fixed its end, and just
        // once.
        if (run.wait.waits == 1) run.clock.SetTimeOfDay(*c.setDuringPause);
      };
    }
    std::optional<int> ended = platform::RunToEnd([] { Pause(110); });
    EXPECT_EQ(ended, std::nullopt);
    EXPECT_EQ(run.clock.monotonicMs, 1100u);
  }
}

// The second pause takes the largest argument, 65535 hundredths, which is 655350 ms and no longer
// fits in 16 bits, so a product cut to the argument's width would show. The clock runs on from the
// first pause, hence the added 30.
TEST(KeyInput, PauseNeverWaitsPastItsEnd) {
  FakeKit fake;
  Pause(3);
  EXPECT_EQ(fake.clock.monotonicMs, 30u);
  Pause(65535);
  EXPECT_EQ(fake.clock.monotonicMs, 30u + 655350u);
}

// A pause asks the wait for what remains of it, no less (an idle time with
// wake-ups it does not need) and no more, however often a wait ends early.
TEST(KeyInput, EachIdleWaitOfAPauseAsksForWhatRemains) {
  // With waits cut at 400 ms, 1100 leaves 700 and then 300, which is short enough to run out by
  // itself. With 3 ms passing before each wait, a round costs 403 ms: 1100 - 403 = 697, then 697 -
  // 403 = 294. The last 294 ms were worked out before the final 3 ms passed, so the pause ends at
  // 1103.
  struct Case {
    const char* name;
    std::optional<uint32_t> endsEarlyAfterMs;
    uint64_t passesInFlushMs;  // before each wait, as the real flush takes time
    std::vector<uint32_t> asked;
    uint64_t endsAtMs;
  } const kCases[] = {
      {"one wait", std::nullopt, 0, {1100}, 1100},
      {"waits that end early", 400, 0, {1100, 700, 300}, 1100},
      {"time passes before each wait", 400, 3, {1100, 697, 294}, 1103},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit run;
    run.wait.endsEarlyAfterMs = c.endsEarlyAfterMs;
    // This replaces the kit's own hook altogether. The time it adds passes after the pause has
    // worked out what to ask for, as it would in a flush at the start of the wait.
    run.wait.onWait = [&run, &c] { run.clock.Advance(c.passesInFlushMs); };
    Pause(110);
    EXPECT_EQ(run.wait.maxMsAsked, c.asked);
    EXPECT_EQ(run.clock.monotonicMs, c.endsAtMs);
  }
}

// The wait under test is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct LossCase {
  const char* name;
  std::string remote;
  uint64_t dropAtMs;
  void (*wait)();
  const std::string& message;
};

// The message depends on which wait notices the loss: the open-ended wait for a key's first byte
// ends with kHangUp, while a pause and the wait after an ESC end with kCarrierLost. Each drop
// falls before its wait would have run out, for example 100 ms into the 250 ms after the ESC.
const LossCase kLossCases[] = {
    {"during a pause", "", 500, [] { Pause(110); }, e2e::kCarrierLost},
    {"during the wait for a key", "", 300, [] { ReadKeyCode(); }, e2e::kHangUp},
    {"during the ESC wait", "\x1b", 100, [] { ReadKeyCode(); }, e2e::kCarrierLost},
};

TEST(KeyInput, CarrierLossEndsTheRunWithItsMessage) {
  for (const LossCase& c : kLossCases) {
    SCOPED_TRACE(c.name);
    FakeKit run;
    if (!c.remote.empty()) run.line.Deliver(c.remote);
    run.line.DropCarrierAt(c.dropAtMs);
    std::optional<int> ended = platform::RunToEnd([&] {
      // Text sent while the carrier is still up gives both outputs a known start, so whatever is
      // written after the loss stands out.
      SendText("hi");
      c.wait();
    });
    EXPECT_EQ(ended, 0);
    // The run ends at the very moment of the drop: a loss at 500 ms is not left until the pause is
    // over at 1100 ms.
    EXPECT_EQ(run.clock.monotonicMs, c.dropAtMs);
    // The closing message goes to the local output only; the line keeps just the "hi" sent before
    // the loss.
    EXPECT_EQ(run.files.output, "hi" + e2e::LossEnding(c.message));
    EXPECT_EQ(run.line.sent, "hi") << "nothing reaches the line after the loss";
    EXPECT_TRUE(run.line.deinitialised);
  }
}

// In LocalMode the carrier is down from the start and must not matter. The pause runs its full
// 1100 ms, and the wait for a key then idles another 600 ms until the press at 1700 ms.
TEST(KeyInput, LocalModeWithoutCarrierKeepsWaiting) {
  FakeKit fake(true);
  fake.line.DropCarrierAt(0);
  fake.keyboard.Press("a", 1700);
  std::optional<int> ended = platform::RunToEnd([] {
    Pause(110);
    EXPECT_EQ(ReadKeyCode(), 'a');
  });
  EXPECT_EQ(ended, std::nullopt);
  EXPECT_EQ(fake.clock.monotonicMs, 1700u);
  // The line is shut down when a lost carrier ends the run, so finding it untouched confirms that
  // this ending was not taken.
  EXPECT_FALSE(fake.line.deinitialised);
}

}  // namespace
