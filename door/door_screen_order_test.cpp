// The door's screen over the real line (a socket pair) and the held local
// screen: wherever held bytes go out, the local screen's go first, so a
// caller who hangs up, or a local screen that fails, part way through a
// screen leaves each side with exactly the bytes that had gone out by then.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/io_error.h"
#include "common/text_file.h"
#include "door/door_main.h"
#include "doorkit/door_state.h"
#include "doorkit/remote.h"
#include "platform/codec/dos_codes.h"
#include "platform/devices/fossil_line.h"
#include "platform/posix/console_output.h"
#include "platform/posix/output_order.h"
#include "testing/command_line.h"
#include "testing/door_screen_bytes.h"
#include "testing/fake_platform.h"
#include "testing/fossil_line_fixture.h"

namespace {

using platform::FileHandle;
using platform::IoResult;

constexpr uint16_t kPort = 1;  // COM2
constexpr std::size_t kScreenSize = 10000;

// Standard output as the held console writes it out, one write per flush:
// at the flush numbered `eventAt` the caller hangs up first, or the screen
// refuses the write.
class LocalScreen final : public platform::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;

  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    if (h != platform::kStandardOutput) return inner_.Write(h, bytes, size);
    if (++flushes == eventAt) {
      if (failsThere) return {0, platform::kDosGeneralFailure};
      callerHad = platform::ReadWaitingBytes(callerFd);
      close(callerFd);
      callerFd = -1;
    }
    shown.append(reinterpret_cast<const char*>(bytes), size);
    return {size, 0};
  }

  int flushes = 0;
  int eventAt = 0;
  bool failsThere = false;
  int callerFd = -1;
  std::string shown;
  std::string callerHad;  // at the hang-up
};

class DoorScreenOrderTest : public ::testing::Test {
 protected:
  DoorScreenOrderTest() {
    platform::SetCommandLineText("1 2 " + kDir + " " + kDir);
    DoorState.LocalMode = false;
    DoorState.ComPort = kPort;
    PendingIoError = 0;
    for (std::size_t i = 0; i < kScreenSize; ++i) screen_ += static_cast<char>('a' + i % 26);
    fake_.disk.Put(kDir + "pelnix.ctl", e2e::kControl);
    fake_.disk.Put(kDir + "pelnix.ans", screen_);
    fake_.disk.Put(kDir + "pelnix.dat", "");
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    door_ = sv[0];
    local_.callerFd = sv[1];
    fake_.environment.values["FOSSIL_COM2"] = "fd:" + std::to_string(door_);
    platform::ThePlatform().line = &platform::FossilLine();
    platform::ThePlatform().files = &held_;
    platform::TheOutputOrder().SetLocalScreen(&held_);
    OpenConsole(platform::kStandardOutput);
    EXPECT_EQ(OpenRemotePort(), 0x1954);
  }
  ~DoorScreenOrderTest() override {
    platform::TheOutputOrder().SetLocalScreen(nullptr);
    platform::RestoreFossilLine();
    if (local_.callerFd >= 0) close(local_.callerFd);
    close(door_);
    PendingIoError = 0;
  }

  // Runs the door until the screen's event ends it, and the end of the run
  // flushes what is held; what the caller got.
  std::string RunToTheEnd(int& exitCode) {
    exitCode = platform::RunToEnd([] { DoorMain(); }).value_or(-1);
    held_.Flush();
    platform::RestoreFossilLine();
    return local_.callerFd >= 0 ? platform::ReadWaitingBytes(local_.callerFd) : "";
  }

  const std::string kDir = "/door/";
  platform::FakePlatform fake_;
  LocalScreen local_{fake_.files};
  platform::HeldConsoleFiles held_{local_};
  std::string screen_;
  int door_ = -1;
};

TEST_F(DoorScreenOrderTest, ACallerWhoHangsUpInAScreenGetsNoMoreAndTheScreenStopsAtTheNextTest) {
  // The caller is gone when the local screen's second full buffer goes
  // out: the line's second buffer finds the hang-up, and the next carrier
  // test ends the run with the local screen shown up to there.
  local_.eventAt = 2;
  int exitCode = 0;
  RunToTheEnd(exitCode);
  EXPECT_EQ(exitCode, 0);
  const std::string shownScreen =
      e2e::kClear + screen_.substr(0, 2 * platform::kConsoleBufferSize - e2e::kClear.size());
  EXPECT_EQ(local_.shown, shownScreen + e2e::LossEnding("\xFE BUMMER! User hanged up on ya \a"));
  EXPECT_EQ(local_.callerHad, shownScreen.substr(0, platform::kTransmitBufferSize))
      << "the caller's first buffer, which went out after the screen's";
}

TEST_F(DoorScreenOrderTest, AFailedLocalScreenEndsTheRunAndTheCallerGetsNoMoreThanItShowed) {
  // The local screen's second full buffer fails: the run ends there with
  // the failure's code, and the caller keeps only what the screen showed.
  const std::string firstBuffer = (e2e::kClear + screen_).substr(0, platform::kConsoleBufferSize);
  struct Case {
    const char* name;
    bool localMode;
    std::string callerGets;
  };
  const Case kCases[] = {
      {"a remote call", false, firstBuffer},
      {"a local call, where the screen is the only one", true, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorState.LocalMode = c.localMode;
    PendingIoError = 0;
    OpenConsole(platform::kStandardOutput);
    local_.flushes = 0;
    local_.shown.clear();
    local_.eventAt = 2;
    local_.failsThere = true;
    int exitCode = 0;
    std::string caller = RunToTheEnd(exitCode);
    EXPECT_EQ(exitCode, platform::kDosGeneralFailure);
    EXPECT_EQ(local_.shown.substr(0, firstBuffer.size() + 21),
              firstBuffer + "Runtime error 162 at ")
        << "the failed write shows nothing";
    EXPECT_EQ(caller, c.callerGets);
    ASSERT_EQ(OpenRemotePort(), 0x1954);
  }
}

}  // namespace
