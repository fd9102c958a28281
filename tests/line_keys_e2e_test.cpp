// The built door and what today's clients send on a line without telnet (and
// on a telnet line alike): CR LF, CR NUL and a lone LF as the Enter key,
// type-ahead behind Enter that stays on the socket for the board, and the
// keys a caller sent just before hanging up.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kClear;
using e2e::kField;
using e2e::kSaving;
using namespace std::string_literals;

const std::string kScreen = "\x1b[1;36mWall\r\n";
const std::string kRaw = "FOSSIL_COM2=fd:3";
const std::string kTelnet = "FOSSIL_COM2=telnet:3";

std::vector<std::string> Args(const DoorDirectory& dir) {
  return {"1", "2", dir.Prefix(), dir.Prefix()};
}

// Everything the descriptor holds once nothing more comes for a while.
std::string Drain(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 500) <= 0) return got;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// The pause after the saving message ends at once when a key waits: the LF
// or NUL behind the Enter key must not be one, also when it comes once the
// pause has begun.
TEST(LineEnter, TheEnterKeysPartnerKeepsTheSavingPauseWhole) {
  struct Case {
    const char* name;
    std::string line;
    std::string keys;
    std::string afterSaving;  // sent once the saving message is there
  };
  const Case kCases[] = {
      {"raw socket, CR LF together", kRaw, "q\r\n", ""},
      {"raw socket, CR NUL together", kRaw, "q\r\0"s, ""},
      {"raw socket, LF during the pause", kRaw, "q\r", "\n"},
      {"raw socket, NUL during the pause", kRaw, "q\r", "\0"s},
      {"raw socket, a lone LF", kRaw, "q\n", ""},
      {"telnet, LF during the pause", kTelnet, "q\r", "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, Args(dir), {c.line});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    door.SendCaller(c.keys);
    ASSERT_TRUE(door.WaitForCaller(kSaving));
    auto saved = std::chrono::steady_clock::now();
    if (!c.afterSaving.empty()) door.SendCaller(c.afterSaving);
    ASSERT_TRUE(door.WaitForCaller(kSaving + kClear));
    auto paused = std::chrono::steady_clock::now() - saved;
    // The pause is 1.10 s; a key ends it within milliseconds.
    EXPECT_GE(paused, std::chrono::milliseconds(900));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), "q\r\n");
  }
}

TEST(LineEnter, ALoneLfEndsTheEntry) {
  for (const std::string& line : {kRaw, kTelnet}) {
    SCOPED_TRACE(line);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, Args(dir), {line});
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    // The key after the entry ends the door's pauses at once.
    door.SendCaller("one line\nx");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), "one line\r\n");
    EXPECT_TRUE(door.Caller().find(kField + "one line" + kSaving) != std::string::npos)
        << door.Caller();
  }
}

// What the caller typed behind Enter (a second Enter, the next menu key) is
// the board's: the door ends with it still unread on the socket.
TEST(LineTypeAhead, KeysBehindEnterStayOnTheSocketForTheBoard) {
  struct Case {
    const char* name;
    std::string line;
    std::string keys;
  };
  const Case kCases[] = {
      {"raw socket, CR", kRaw, "ab\rXYZ"},
      {"raw socket, CR LF", kRaw, "ab\r\nXYZ"},
      {"telnet, CR NUL", kTelnet, "ab\r\0XYZ"s},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, Args(dir), {c.line}, true, true);
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    door.SendCaller(c.keys);
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), "ab\r\n");
    EXPECT_EQ(Drain(door.BoardsEnd()), "XYZ");
  }
}

// The carrier stays while what the caller sent waits unread: a client that
// sends its entry and closes its sending side at once has it saved. Once
// the Enter is read nobody is left: the saving message's own carrier check
// sees the hang-up, so the message is not shown. The keys come while the
// door waits at its field, or while it is still held up sending a screen
// larger than the socket's buffers, so it reads them without a wait between.
TEST(LineHangUp, WhatTheCallerSentBeforeHangingUpIsStillRead) {
  struct Case {
    const char* name;
    std::string screen;
    bool atTheField;  // the keys are sent once the field is shown
  };
  std::string largeScreen;
  while (largeScreen.size() < (1u << 20)) largeScreen += "a line of the wall's art\r\n";
  const Case kCases[] = {
      {"sent at the field", kScreen, true},
      {"sent during a screen that fills the line", largeScreen, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, c.screen, "old\r\n");
    DoorSession door(dir);
    if (c.atTheField) {
      ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
    }
    door.SendCaller("hello\r");
    door.StopSending();
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\nhello\r\n");
    const std::string& local = door.Local();
    EXPECT_TRUE(local.ends_with(kField + "hello" + e2e::LossEnding(e2e::kHangUp)))
        << local.substr(local.size() > 200 ? local.size() - 200 : 0);
    EXPECT_TRUE(door.Caller().ends_with(kField + "hello"))
        << door.Caller().substr(door.Caller().size() > 200 ? door.Caller().size() - 200 : 0);
  }
}

TEST(LineHangUp, KeysWithoutEnterBeforeAHangUpSaveNothing) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, kScreen, "old\r\n");
  DoorSession door(dir);
  ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller();
  door.SendCaller("abc");
  door.HangUp();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
  EXPECT_TRUE(door.Local().ends_with(e2e::LossEnding(e2e::kHangUp))) << door.Local();
}

}  // namespace
