// The caller hangs up at each stage of a run of the built door: before the
// first output, during the screen file, while editing, in the wait for the
// rest of an ESC sequence, in the pause after the saving and after the
// aborting message (the entry written, the file not yet closed) and in the
// farewell's pause. Each run must end with exit code 0 and the message of
// the check that saw the loss, on the local screen only; the caller gets
// nothing after the loss; the entries file is unchanged or holds the whole
// new line. Where the stage is a wait, the caller hangs up once the door
// sleeps in it. The caller only stops sending, as a hang-up looks to the
// door, so the test can see that nothing more arrives.
#include <gtest/gtest.h>

#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/process_wait.h"
#include "testing/program_architecture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kAborting;
using e2e::kCarrierLost;
using e2e::kClear;
using e2e::kFarewell;
using e2e::kField;
using e2e::kHangUp;
using e2e::kSaving;
using e2e::PollKind;

const std::string kScreen = "\x1b[1;36mWall of PeLNiX\r\n";

// A screen file long enough that the door is still sending it when the
// caller hangs up.
std::string LongScreen() {
  std::string screen;
  for (int i = 0; i < 20000; ++i) screen += "line " + std::to_string(100000 + i) + " of art\r\n";
  return screen;
}

struct Stage {
  const char* name;
  std::string screen;
  std::string keys;      // typed once the field is shown
  std::string hangUpAt;  // the caller hangs up once it has received this
  // and the door sleeps in this wait: a pause or the wait for the rest of an
  // ESC sequence (timed), the wait for a key (untimed); kNone where the
  // stage is no wait and the door may have gone on before the hang-up.
  PollKind hangUpIn;
  // What the caller receives in a whole run without the hang-up.
  std::string wholeRun;
  std::string message;
  std::string entriesAfter;  // "" for unchanged
};

const std::string kOld = "old entry\r\n";

std::vector<Stage> Stages() {
  const std::string saved = kClear + kScreen + kField + "entry" + kSaving;
  const std::string aborted = kClear + kScreen + kField + kAborting;
  return {
      // Noticed at the first output, or, where the door ran ahead of the
      // test, in the wait for the first key: the same message either way.
      {"at once after the start", kScreen, "", "", PollKind::kNone, kClear + kScreen + kField,
       kHangUp, ""},
      {"during the screen file", LongScreen(), "", "line 100100", PollKind::kNone,
       kClear + LongScreen(), kHangUp, ""},
      // The field's wait for a key is timed by its idle limit.
      {"while editing", kScreen, "ab", kField + "ab", PollKind::kTimed,
       kClear + kScreen + kField + "ab", kHangUp, ""},
      {"in the wait for the rest of an ESC sequence", kScreen, "ab\x1b", kField + "ab",
       PollKind::kTimed, kClear + kScreen + kField + "ab", kCarrierLost, ""},
      {"after the save, before the close", kScreen, "entry\r", saved, PollKind::kTimed,
       saved + kFarewell, kCarrierLost, kOld + "entry\r\n"},
      {"in the pause after aborting", kScreen, "\r", aborted, PollKind::kTimed, aborted + kFarewell,
       kCarrierLost, ""},
      {"in the farewell's pause", kScreen, "entry\r", saved + kFarewell, PollKind::kTimed,
       saved + kFarewell, kCarrierLost, kOld + "entry\r\n"},
  };
}

struct Outcome {
  int exitCode = -1;
  std::string caller;
  std::string local;
  std::string entries;
};

Outcome RunStage(const Stage& s) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, s.screen, kOld);
  DoorSession door(dir);
  if (s.hangUpAt.empty()) {
    door.StopSending();
  } else {
    if (!s.keys.empty()) {
      EXPECT_TRUE(door.WaitForCaller(kField)) << door.Caller().substr(0, 200);
      door.SendCaller(s.keys);
    }
    EXPECT_TRUE(door.WaitForCaller(s.hangUpAt)) << door.Caller().substr(0, 200);
    if (s.hangUpIn != PollKind::kNone) {
      EXPECT_TRUE(e2e::WaitForPoll(door.Pid(), s.hangUpIn)) << "the door never slept in the stage";
    }
    door.StopSending();
  }
  Outcome out;
  out.exitCode = door.Wait();
  out.caller = door.Caller();
  out.local = door.Local();
  out.entries = dir.Read("pelnix.dat");
  return out;
}

TEST(FaultCarrier, HangUpAtEachStageEndsTheRunCleanly) {
  if (e2e::RunsUnderEmulation()) {
    GTEST_SKIP() << "under emulation /proc shows the emulator's system calls, not the door's "
                    "waits, so no stage can be told";
  }
  for (const Stage& s : Stages()) {
    SCOPED_TRACE(s.name);
    const Outcome out = RunStage(s);
    EXPECT_EQ(out.exitCode, 0);
    const std::string ending = e2e::LossEnding(s.message);
    ASSERT_TRUE(out.local.ends_with(ending))
        << "local screen ends with: "
        << out.local.substr(out.local.size() > 80 ? out.local.size() - 80 : 0);
    const std::string beforeLoss = out.local.substr(0, out.local.size() - ending.size());
    EXPECT_EQ(beforeLoss.find('\xfe'), std::string::npos) << "one message only";
    // The caller gets a beginning of the whole run and nothing of the ending.
    EXPECT_TRUE(s.wholeRun.starts_with(out.caller))
        << "caller got " << out.caller.size() << " bytes, ending with "
        << out.caller.substr(out.caller.size() > 80 ? out.caller.size() - 80 : 0);
    EXPECT_EQ(out.caller.find('\xfe'), std::string::npos);
    if (s.hangUpIn != PollKind::kNone) {
      EXPECT_TRUE(out.caller.ends_with(s.hangUpAt)) << "the loss was noticed after the stage";
      EXPECT_EQ(beforeLoss, out.caller) << "both screens showed the same before the loss";
    } else {
      EXPECT_TRUE(beforeLoss.starts_with(out.caller));
      EXPECT_TRUE(s.wholeRun.starts_with(beforeLoss));
      if (!s.hangUpAt.empty()) {
        EXPECT_LT(beforeLoss.size(), s.wholeRun.size()) << "the loss was noticed within the stage";
      }
    }
    EXPECT_EQ(out.entries, s.entriesAfter.empty() ? kOld : s.entriesAfter);
  }
}

}  // namespace
