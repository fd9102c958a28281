// Tests of the door's save on the fake platform, over files that let a test
// hold the entries file's lock as another program would: the screen goes out
// before the door waits for the lock, a caller who hangs up meanwhile ends
// the run with the hang-up message and nothing saved, and the entry is on
// the disk before the saving message is sent.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "common/text_file.h"
#include "door/door_main.h"
#include "doorkit/door_state.h"
#include "platform/seam/forwarding_files.h"
#include "testing/command_line.h"
#include "testing/door_screen_bytes.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"
#include "testing/memory_files.h"

namespace {

using e2e::kClear;
using e2e::kField;
using e2e::kSaving;

const std::string kScreen = "\x1b[1;36mHello\r\n";
const std::string kDir = "/door/";

// The in-memory disk, with a lock that another program takes after the
// first `freeTries` tries, and a note of what the caller had been sent when
// the entries file was synced. A spell of blocking for the held lock moves
// the fake clock on by its length, and ends the run once the clock is far
// past the test's hang-up, which was missed then.
class SharedDisk : public platform::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;

  uint16_t TryLock(platform::FileHandle h) override {
    if (tries_++ < freeTries_) return ForwardingFiles::TryLock(h);
    ++busyAnswers;
    return 33;
  }
  uint16_t LockWithin(platform::FileHandle h, uint32_t maxMs) override {
    if (clock != nullptr) clock->Advance(maxMs);
    if (clock != nullptr && clock->monotonicMs > 60000) platform::ThePlatform().end->End(254);
    return TryLock(h);
  }
  uint16_t Sync(platform::FileHandle h) override {
    if (line != nullptr) sentAtSync.push_back(line->sent);
    return ForwardingFiles::Sync(h);
  }
  void HeldAfter(int freeTries) {
    freeTries_ = freeTries;
    tries_ = 0;
    busyAnswers = 0;
  }

  const platform::FakeLine* line = nullptr;
  platform::FakeClock* clock = nullptr;
  int busyAnswers = 0;
  std::vector<std::string> sentAtSync;

 private:
  int freeTries_ = 1 << 30;
  int tries_ = 0;
};

// A remote call as start-up leaves it.
class DoorSaveTest : public records_test::FreshKitRecords, public ::testing::Test {
 protected:
  DoorSaveTest() {
    platform::SetCommandLineText("1 2 " + kDir + " " + kDir);
    DoorState.ComPort = 1;
    OpenConsole(platform::kStandardOutput);
    disk_.Put(kDir + "pelnix.ctl", e2e::kControl);
    disk_.Put(kDir + "pelnix.ans", kScreen);
    disk_.Put(kDir + "pelnix.dat", "old\r\n");
  }
  int Run() {
    std::optional<int> code = platform::RunToEnd([] { DoorMain(); });
    EXPECT_TRUE(code.has_value()) << "DoorMain returned";
    return code.value_or(-1);
  }

  platform::MemoryFiles disk_;
  SharedDisk shared_{disk_};
  platform::FakePlatform fake_{shared_};
};

// Another program holds the lock from the start of the call, or takes it
// while the caller types. Either way the door waits for it without end, but
// all the caller was sent so far goes out before it blocks, and the
// caller's hang-up ends the run within a spell of blocking, with the
// hang-up message; nothing is saved.
TEST_F(DoorSaveTest, HangUpWhileTheLockIsHeldEndsTheRun) {
  struct Case {
    const char* name;
    int freeTries;
    std::string sent;  // all that reached the caller
  };
  const Case kCases[] = {
      {"held at the start: the field is never drawn", 0, kClear + kScreen},
      {"held at the save: no saving message", 1, kClear + kScreen + kField + "abc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    platform::FakePlatform fake{shared_};
    Reset();  // the last case's hang-up set LocalMode
    DoorState.ComPort = 1;
    OpenConsole(platform::kStandardOutput);
    shared_.HeldAfter(c.freeTries);
    shared_.clock = &fake.clock;
    fake.line.Deliver("abc\r");
    fake.line.DropCarrierAt(30000);
    std::string sentAtFirstLockWait = "none";
    int flushesAtFirstLockWait = -1;
    fake.wait.onWait = [&] {
      fake.line.Flush();
      if (shared_.busyAnswers == 1 && flushesAtFirstLockWait < 0) {
        sentAtFirstLockWait = fake.line.sent;
        flushesAtFirstLockWait = fake.line.flushes;
      }
    };
    std::optional<int> code = platform::RunToEnd([] { DoorMain(); });
    EXPECT_EQ(code, 0);
    EXPECT_GE(fake.clock.monotonicMs, 30000u) << "ended before the hang-up";
    EXPECT_LT(fake.clock.monotonicMs, 30200u) << "the hang-up was seen late";
    EXPECT_EQ(fake.line.sent, c.sent);
    EXPECT_EQ(sentAtFirstLockWait, c.sent) << "the wait did not flush everything";
    EXPECT_GT(flushesAtFirstLockWait, 0);
    EXPECT_TRUE(fake.files.output.ends_with(e2e::LossEnding(e2e::kHangUp))) << fake.files.output;
    EXPECT_EQ(disk_.Contents(kDir + "pelnix.dat"), "old\r\n");
    shared_.clock = nullptr;
  }
}

// The entry reaches the disk before the caller is told it was saved: at
// the sync the caller has seen the field and the entry, and no byte of the
// saving message.
TEST_F(DoorSaveTest, EntryIsSyncedBeforeTheSavingMessage) {
  shared_.line = &fake_.line;
  fake_.line.Deliver("abc\r");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(disk_.Contents(kDir + "pelnix.dat"), "old\r\nabc\r\n");
  ASSERT_FALSE(shared_.sentAtSync.empty());
  EXPECT_EQ(shared_.sentAtSync.front(), kClear + kScreen + kField + "abc");
  EXPECT_TRUE(fake_.line.sent.starts_with(kClear + kScreen + kField + "abc" + kSaving));
}

}  // namespace
