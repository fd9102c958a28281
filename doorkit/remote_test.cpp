// Tests of the line operations and the output to both screens on the fake
// line: the order of the carrier check, the console write and the send;
// local mode; a pending failure; and the carrier-loss ending with its exact
// local bytes and nothing more to the caller.
#include "doorkit/remote.h"

#include <gtest/gtest.h>

#include <string>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "testing/door_screen_bytes.h"
#include "testing/fake_platform.h"
#include "testing/kit_fixtures.h"

namespace {

using namespace std::string_literals;

using e2e::kClear;
using e2e::LossEnding;

// Puts every console write into the trace as "out:<bytes>", so the order of
// the two sides shows in one list.
struct TracingFiles : platform::FakeFiles {
  // The trace is held by reference and shared with the fake line, so console tokens and line
  // tokens fall into one list in the order they happened.
  TracingFiles(platform::FakeFiles& target, platform::Trace& trace)
      : FakeFiles(target), trace_(trace) {}
  platform::IoResult Write(platform::FileHandle h, const uint8_t* bytes,
                           std::size_t size) override {
    if (h == platform::kStandardOutput) {
      trace_.tokens.push_back("out:" + std::string(reinterpret_cast<const char*>(bytes), size));
    }
    return FakeFiles::Write(h, bytes, size);
  }
  platform::Trace& trace_;
};

struct RemoteTest : ::testing::Test {
  // The port is initialised first, then the trace and the port list are emptied, so the tests see
  // only the requests they make themselves.
  RemoteTest() {
    DoorState.ComPort = 1;
    kit.line.Initialise(1);
    kit.trace.Clear();
    kit.line.portsUsed.clear();
  }
  kit_test::FreshKit kit;
};

TEST_F(RemoteTest, SendTextChecksTheCarrierOnceThenShowsAndSendsEachCharacter) {
  TracingFiles files(kit.files, kit.trace);
  platform::ThePlatform().files = &files;
  SendText("ab\xff");
  // The single status shows that the carrier is tested per text, not per character. Each out token
  // comes before its send because ShowAndSend writes and checks the console first.
  EXPECT_EQ(kit.trace.Joined(), "status out:a send out:b send out:\xff send");
  EXPECT_EQ(kit.line.sent, "ab\xff");
  EXPECT_EQ(files.output, "ab\xff");
}

TEST_F(RemoteTest, EmptySendTextOnlyChecksTheCarrier) {
  // Had the loop run even once, CheckIo would have ended the run with this code, so the 2 still
  // pending at the end proves that it did not.
  PendingIoError = 2;
  SendText("");
  EXPECT_EQ(kit.trace.Joined(), "status");
  EXPECT_EQ(kit.files.output, "");
  // It is not a checked operation: the failure stays pending.
  EXPECT_EQ(PendingIoError, 2);
}

TEST_F(RemoteTest, EmptySendTextStillEndsARemoteCallWithoutCarrier) {
  kit.line.DropCarrierAt(0);
  // WatchCarrier runs before the loop over the characters, so even a text without any ends the
  // run, with the 0 given to HaltProgram.
  EXPECT_EQ(platform::RunToEnd([] { SendText(""); }), 0);
  EXPECT_EQ(kit.files.output, LossEnding(e2e::kHangUp));
}

TEST_F(RemoteTest, LocalModeWritesTheConsoleOnlyAndNeverEndsForLackOfCarrier) {
  DoorState.LocalMode = true;
  kit.line.DropCarrierAt(0);
  auto ended = platform::RunToEnd([] {
    for (int i = 0; i < 3; ++i) SendText("hi");
    ClearScreen();
  });
  // RunToEnd gives nullopt when the function returns by itself, and the exit code when the run was
  // halted.
  EXPECT_EQ(ended, std::nullopt);
  EXPECT_EQ(kit.files.output, "hihihi" + kClear);
  EXPECT_EQ(kit.line.sent, "");
  // Every call still asks the driver for the status.
  EXPECT_EQ(kit.trace.Joined(), "status status status status");
}

TEST_F(RemoteTest, PendingFailureStopsOutputBeforeItsFirstCharacter) {
  struct Case {
    const char* name;
    void (*output)();
  };
  const Case kCases[] = {
      {"SendText", [] { SendText("abc"); }},
      {"ClearScreen", [] { ClearScreen(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    kit.files.output.clear();
    PendingIoError = 2;
    // CheckIo stands between the console write and the send, so the pending 2 ends the run before
    // the first character goes to the caller.
    EXPECT_EQ(platform::RunToEnd(c.output), 2);
    // The report names the source file of the failed check, so moving the CheckIo in ShowAndSend
    // to another file would change this text.
    EXPECT_TRUE(kit.files.output.starts_with("Runtime error 002 at remote.cpp:"))
        << kit.files.output;
    EXPECT_TRUE(kit.files.output.ends_with("\r\n"));
    // The first line feed is also the last byte, so the report is exactly one line.
    EXPECT_EQ(kit.files.output.find('\n'), kit.files.output.size() - 1);
    EXPECT_EQ(kit.line.sent, "");
    OpenConsole(platform::kStandardOutput);
  }
}

TEST_F(RemoteTest, ClearScreenSendsResetClearAndHomeToBothSides) {
  ClearScreen();
  EXPECT_EQ(kit.files.output, "\x1b[0m\x1b[2J\x1b[H");
  EXPECT_EQ(kit.line.sent, "\x1b[0m\x1b[2J\x1b[H");
}

TEST_F(RemoteTest, HangUpBeforeATextEndsTheRunOnTheLocalScreenOnly) {
  SendText("ab");
  // The two sends of "ab" already count, so the carrier is gone when "cd" is checked and neither
  // of its characters is shown or sent.
  kit.line.DropCarrierAfterSends(2);
  EXPECT_EQ(platform::RunToEnd([] { SendText("cd"); }), 0);
  EXPECT_EQ(kit.files.output, "ab" + LossEnding(e2e::kHangUp));
  EXPECT_EQ(kit.line.sent, "ab");
  // LocalMode is set before the ending clears the screen; otherwise the carrier check inside
  // ClearScreen would start the ending again.
  EXPECT_TRUE(DoorState.LocalMode);
  EXPECT_TRUE(kit.line.deinitialised);
  // The ending's own clear-screen checks again and then goes local only.
  EXPECT_EQ(kit.trace.Joined(), "status send send status status deinit");
}

TEST_F(RemoteTest, EndOnCarrierLossWritesTheMessageLocallyAndReleasesThePort) {
  struct Case {
    const ShortText* message;
    std::string bytes;
  };
  const Case kCases[] = {{&kHangUpMessage, e2e::kHangUp},
                         {&kCarrierLostMessage, e2e::kCarrierLost}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    // The ending leaves LocalMode set. Without this reset the second case would start as a local
    // call and send nothing for that reason alone.
    DoorState.LocalMode = false;
    kit.files.output.clear();
    kit.trace.Clear();
    OpenConsole(platform::kStandardOutput);
    EXPECT_EQ(platform::RunToEnd([&] { EndOnCarrierLoss(*c.message); }), 0);
    EXPECT_EQ(kit.files.output, LossEnding(c.bytes));
    EXPECT_EQ(kit.line.sent, "");
    // The carrier is still present here, as EndOnCarrierLoss does not test it; the one status
    // comes from its ClearScreen.
    EXPECT_EQ(kit.trace.Joined(), "status deinit");
  }
  EXPECT_EQ(kHangUpMessage.Length(), 32u);
  EXPECT_EQ(kCarrierLostMessage.Length(), 17u);
}

TEST_F(RemoteTest, PendingFailureEndsTheCarrierLossBeforeThePortIsReleased) {
  // The failure is met by the first CheckIo, inside the ending's ClearScreen, so CloseRemotePort
  // is not reached and the exit code is 5 instead of 0.
  PendingIoError = 5;
  EXPECT_EQ(platform::RunToEnd([] { EndOnCarrierLoss(kHangUpMessage); }), 5);
  EXPECT_TRUE(kit.files.output.starts_with("Runtime error 005 at ")) << kit.files.output;
  EXPECT_FALSE(kit.line.deinitialised);
  EXPECT_EQ(kit.line.sent, "");
}

TEST_F(RemoteTest, EveryRequestGoesToComPortAndReturnsTheDriversAnswer) {
  // The largest 16-bit value shows that the port number reaches the driver without being narrowed.
  DoorState.ComPort = 65535;
  // This differs from the 0x1954 of an opened port, so the test shows that the driver's answer is
  // returned as it is.
  kit.line.initialiseAnswer = 0x1955;
  EXPECT_EQ(OpenRemotePort(), 0x1955);
  EXPECT_EQ(PeekRemoteChar(), 0xFFFF);
  // The literal is split because "a" is a hex digit and would otherwise be read as part of the
  // escape.
  kit.line.Deliver(
      "\xff"
      "a");
  // A waiting byte 255 is not "none waiting".
  EXPECT_EQ(PeekRemoteChar(), 0x00FF);
  EXPECT_EQ(ReadRemoteChar(), 0xFF);
  EXPECT_EQ(ReadRemoteChar(), 'a');
  SendRemoteChar('z');
  EXPECT_TRUE(CarrierPresent());
  kit.line.DropCarrierAt(0);
  // CarrierPresent only answers; it is WatchCarrier that ends the run.
  EXPECT_FALSE(CarrierPresent());
  CloseRemotePort();
  EXPECT_EQ(kit.trace.Joined(), "init peek peek recv recv send status status deinit");
  // Nine requests were made: one init, two peeks, two receives, one send, two status and one
  // deinit, each with the same port.
  EXPECT_EQ(kit.line.portsUsed, std::vector<uint16_t>(9, 65535));
  EXPECT_EQ(kit.line.sent, "z");
}

}  // namespace
