// The relay's reads and writes on real sockets, the test holding the far
// end of each side: bytes flow and are translated both ways, a caller's last
// keys reach the door before its hang-up does, what an ended door wrote
// reaches the caller, a door that connects is taken on, and a caller who
// does not read holds the door back instead of filling the host's memory.
#include "trialhost/relay_pump.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "testing/deadline.h"

namespace trialhost {
namespace {

constexpr RelayMode kTranslating{true, true};

struct Pair {
  int ours = -1;    // the host's end
  int theirs = -1;  // the test's end: the caller, or the door
  bool handed = false;
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      ours = fds[0];
      theirs = fds[1];
    }
  }
  ~Pair() {
    if (!handed) close(ours);
    if (theirs != -1) close(theirs);
  }
  // The host's end, from now on the pump's to close.
  int Hand() {
    handed = true;
    return ours;
  }
  void Send(const std::string& bytes) const {
    ASSERT_EQ(send(theirs, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    close(theirs);
    theirs = -1;
  }
};

// Serves the pump until `done` holds; false after a generous time without.
bool ServeUntil(RelayPump& pump, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (e2e::MsLeft(deadline) == 0) return false;
    std::vector<pollfd> fds;
    pump.AddPollFds(fds);
    poll(fds.data(), fds.size(), 50);
    pump.Serve(fds);
  }
  return true;
}

// What has arrived at the test's end, without waiting; "EOF" appended at
// the end of the stream.
std::string Take(int fd, std::string& got) {
  char bytes[65536];
  for (;;) {
    const ssize_t n = recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) {
      got.append(bytes, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0 && !got.ends_with("EOF")) got += "EOF";
    return got;
  }
}

class RelayPumpTest : public testing::Test {
 protected:
  Pair caller_, door_;
  std::string atCaller_, atDoor_;
  bool CallerHas(const std::string& s) { return Take(caller_.theirs, atCaller_) == s; }
  bool DoorHas(const std::string& s) { return Take(door_.theirs, atDoor_) == s; }
};

TEST_F(RelayPumpTest, TranslatesBothWays) {
  RelayPump pump(caller_.ours, kTranslating);
  pump.SetDoorSide(door_.Hand());
  caller_.Send("caf\xc3\xa9\r");
  door_.Send("\xfe ok");
  EXPECT_TRUE(ServeUntil(pump, [&] { return DoorHas("caf\x82\r"); })) << atDoor_;
  EXPECT_TRUE(ServeUntil(pump, [&] { return CallerHas("\xe2\x96\xa0 ok"); })) << atCaller_;
  EXPECT_FALSE(pump.Drained());
}

TEST_F(RelayPumpTest, ACallerWhoHangsUpHasItsLastKeysPassedOnThenTheDoorsSideClosed) {
  RelayPump pump(caller_.ours, kTranslating);
  pump.SetDoorSide(door_.Hand());
  caller_.Send("last keys");
  caller_.HangUp();
  EXPECT_TRUE(ServeUntil(pump, [&] { return DoorHas("last keysEOF"); })) << atDoor_;
  EXPECT_TRUE(pump.Drained());
}

TEST_F(RelayPumpTest, WhatAnEndedDoorWroteReachesTheCaller) {
  RelayPump pump(caller_.ours, kTranslating);
  pump.SetDoorSide(door_.Hand());
  const std::string farewell(50000, '\xb0');  // more than one read, never served before the end
  door_.Send(farewell);
  door_.HangUp();
  pump.DoorEnded();
  std::string shown;
  for (std::size_t i = 0; i < farewell.size(); ++i) shown += "\xe2\x96\x91";
  EXPECT_TRUE(ServeUntil(pump, [&] { return CallerHas(shown) && pump.Drained(); }))
      << atCaller_.size() << " of " << shown.size();
}

TEST_F(RelayPumpTest, ADoorThatConnectsGetsWhatTheCallerTypedMeanwhile) {
  RelayPump pump(caller_.ours, RelayMode{false, false});
  uint16_t port = 0;
  const int listener = LoopbackListener(port);
  ASSERT_GE(listener, 0);
  pump.AwaitDoorOn(listener);
  caller_.Send("early\r\n");
  EXPECT_TRUE(ServeUntil(pump, [&] {
    int waiting = 0;
    ioctl(caller_.ours, FIONREAD, &waiting);
    return waiting == 0;
  })) << "the pump takes what the caller typed before the door is there";
  const int door = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  ASSERT_EQ(connect(door, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string atDoor;
  EXPECT_TRUE(ServeUntil(pump, [&] { return Take(door, atDoor) == "early\r"; })) << atDoor;
  close(door);
  EXPECT_TRUE(ServeUntil(pump, [&] { return pump.Drained(); }));
}

TEST_F(RelayPumpTest, ACallerWhoDoesNotReadHoldsTheDoorBack) {
  RelayPump pump(caller_.ours, kTranslating);
  pump.SetDoorSide(door_.Hand());
  fcntl(door_.theirs, F_SETFL, O_NONBLOCK);
  // The door writes while the pump serves and the caller reads nothing: the
  // door must soon find its line full, long before it has written this much.
  constexpr std::size_t kFar = 64 * 1024 * 1024;
  const std::string block(4096, 'x');
  std::size_t written = 0;
  int fullInARow = 0;
  while (written < kFar && fullInARow < 20) {
    const ssize_t n = send(door_.theirs, block.data(), block.size(), MSG_NOSIGNAL);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      fullInARow = 0;
    } else {
      ++fullInARow;
    }
    std::vector<pollfd> fds;
    pump.AddPollFds(fds);
    poll(fds.data(), fds.size(), 0);
    pump.Serve(fds);
  }
  EXPECT_LT(written, kFar);
}

}  // namespace
}  // namespace trialhost
