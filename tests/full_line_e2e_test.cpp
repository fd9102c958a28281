// The built door while its caller takes nothing: a screen larger than the
// socket's buffers fills the line and the door waits for room. The local
// keyboard is still watched meanwhile, so its break key ends the run at
// once with 255, and what else is typed there reaches the editor once the
// caller reads again. On a raw socket line and a telnet line alike.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kField;

// Far more than a socketpair's buffers hold.
std::string LargeScreen() {
  std::string screen;
  while (screen.size() < (1u << 20)) screen += "\x1b[1;36ma line of the wall's art\r\n";
  return screen;
}

// The door's sends can take nothing more: what waits on its end of the
// socket for the caller (the board's hold on that end) fills the end's send
// buffer. As the caller never reads, the door can only wait from then on.
bool LineFull(int boardsEnd) {
  int queued = 0;
  int room = 0;
  socklen_t length = sizeof room;
  return ioctl(boardsEnd, SIOCOUTQ, &queued) == 0 &&
         getsockopt(boardsEnd, SOL_SOCKET, SO_SNDBUF, &room, &length) == 0 && queued >= room;
}

// Bytes typed on the local terminal that the door has not read yet.
int UnreadKeys(int terminal) {
  int waiting = 0;
  return ioctl(terminal, FIONREAD, &waiting) == 0 ? waiting : -1;
}

// The state letter of /proc/PID/stat ('T' while stopped), 0 when unread.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in brackets may hold blanks; the state follows its closing one.
  std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

struct Line {
  const char* name;
  std::string setting;  // FOSSIL_COM2
};
const Line kLines[] = {
    {"raw socket", "FOSSIL_COM2=fd:3"},
    {"telnet", "FOSSIL_COM2=telnet:3"},
};

// On each line: a door showing a large screen to a caller who stopped
// reading, handed to `act` once the line is full.
void OnAFullLine(const std::function<void(DoorDirectory&, DoorSession&)>& act) {
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, LargeScreen(), "old\r\n");
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {l.setting}, true,
                     /*keepBoardsEnd=*/true);
    door.HoldCallerReading(true);
    ASSERT_TRUE(door.WaitUntil([&] { return LineFull(door.BoardsEnd()); }));
    act(dir, door);
  }
}

TEST(FullLine, TheBreakKeyEndsTheRunWhileTheLineIsFull) {
  OnAFullLine([](DoorDirectory& dir, DoorSession& door) {
    door.PressLocal("\x03");
    EXPECT_EQ(door.Wait(), 255);
    EXPECT_EQ(door.Local().find('\xfe'), std::string::npos) << "no message";
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\n");
  });
}

TEST(FullLine, KeysTypedWhileTheLineIsFullReachTheEditor) {
  OnAFullLine([](DoorDirectory& dir, DoorSession& door) {
    // Typed while the door is stopped, so they are seen on the terminal
    // before it can take them; it takes them while it still waits for room.
    door.Signal(SIGSTOP);
    ASSERT_TRUE(door.WaitUntil([&] { return ProcessState(door.Pid()) == 'T'; }));
    door.PressLocal("xy\r");
    ASSERT_TRUE(door.WaitUntil([&] { return UnreadKeys(door.LocalTerminal()) == 3; }));
    door.Signal(SIGCONT);
    ASSERT_TRUE(door.WaitUntil([&] { return UnreadKeys(door.LocalTerminal()) == 0; }));
    EXPECT_TRUE(LineFull(door.BoardsEnd()));
    door.HoldCallerReading(false);
    ASSERT_TRUE(door.WaitForCaller(kField));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), "old\r\nxy\r\n");
  });
}

}  // namespace
