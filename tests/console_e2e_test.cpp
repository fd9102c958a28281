// The built door's local console on a real terminal (a pseudo-terminal that
// starts in the usual line mode): raw for the run and put back after every
// way out (normal end, carrier loss, the break key Ctrl-C, SIGTERM and
// SIGHUP from the board), and a terminal's cursor and function keys reaching
// the line editor as the kit's key codes.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;
using e2e::kField;

const std::string kScreen = "\x1b[1;36mWall\r\n";

termios SettingsOf(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

// What a new terminal starts with: the settings the door must leave.
termios FreshTerminal() {
  int master = -1;
  int slave = -1;
  termios t{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    t = SettingsOf(slave);
    close(slave);
    close(master);
  }
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(ConsoleTerminal, RawModeIsRestoredAfterEveryWayOut) {
  enum class Way { kEnter, kHangUp, kBreakKey, kSignal };
  struct Case {
    const char* name;
    Way way;
    int signal;
    int exitCode;
  };
  const Case kCases[] = {
      {"normal end", Way::kEnter, 0, 0},
      {"carrier loss", Way::kHangUp, 0, 0},
      {"break key Ctrl-C", Way::kBreakKey, 0, 255},
      {"SIGTERM from the board", Way::kSignal, SIGTERM, 255},
      {"SIGHUP from the board", Way::kSignal, SIGHUP, 255},
  };
  const termios fresh = FreshTerminal();
  ASSERT_TRUE(fresh.c_lflag & ICANON) << "a new terminal starts in line mode";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    e2e::FillDoorFiles(dir, kScreen, "");
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()}, {}, /*rawConsole=*/false);
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Local();
    const termios during = SettingsOf(door.LocalTerminal());
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG)) << "raw for the run";
    switch (c.way) {
      case Way::kEnter:
        door.SendCaller("ok\rx");
        break;
      case Way::kHangUp:
        door.StopSending();
        break;
      case Way::kBreakKey:
        door.PressLocal("ab\x03");
        break;
      case Way::kSignal:
        door.Signal(c.signal);
        break;
    }
    EXPECT_EQ(door.Wait(), c.exitCode);
    EXPECT_TRUE(SameSettings(SettingsOf(door.LocalTerminal()), fresh))
        << "the console's settings were not put back";
    if (c.exitCode == 255) {
      EXPECT_EQ(door.Local().find('\xfe'), std::string::npos) << "no message";
      EXPECT_EQ(dir.Read("pelnix.dat"), "");
    }
  }
}

TEST(ConsoleTerminal, TerminalKeysReachTheEditorAsKitCodes) {
  struct Case {
    const char* name;
    bool localCall;
    std::string keys;   // typed on the local terminal
    std::string entry;  // what the entries file then holds
  };
  // The editor takes none of the cursor, editing and function keys as text.
  const std::string keys = "a\x1b[Ab\x1b[Bc\x1b[Dd\x1b[Ce\x1b[3~f\x1b[Hg\x1bOPh\x1b[1;5Di\r";
  const std::string entry = "abcdefghi";
  const Case kCases[] = {
      {"remote call", false, keys, entry},
      {"local call", true, keys, entry},
      {"application cursor keys", false, "p\x1bOAq\x1bODr\r", "pqr"},
      {"a lone Escape ends the entry", false, "xy\x1b", "xy"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir(c.localCall);
    e2e::FillDoorFiles(dir, kScreen, "");
    std::vector<std::string> args = {"1", c.localCall ? "1" : "2", dir.Prefix(), dir.Prefix()};
    std::vector<std::string> env;
    if (c.localCall) env.push_back("FOSSIL_COM1=none");
    DoorSession door(dir, args, env);
    ASSERT_TRUE(door.WaitForLocal(kField)) << door.Local();
    door.PressLocal(c.keys);
    // A key after the end ends the door's pauses at once; not a letter, which
    // right behind an Escape would make it Alt with that letter.
    door.PressLocal(".");
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(dir.Read("pelnix.dat"), c.entry + "\r\n");
  }
}

}  // namespace
