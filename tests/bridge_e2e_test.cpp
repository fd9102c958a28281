// The built bridge started as a board starts it, in place of the door, on a
// drop file: it becomes the real door (build/bin/door, found beside it) with
// the host files it wrote and the line it chose, the caller saves an entry,
// and the exit code and the signals are the door's. Each way of handing the
// caller over is run once: a socket handle in DOOR32.SYS, standard input and
// output, a TCP port the door connects back to, a serial handle, a COMn on
// the sysop's device, and --handle. A call the bridge refuses never starts
// the door and leaves the drop file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/door_screen_bytes.h"
#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/run_program.h"

namespace e2e {
namespace {

const std::string kScreen = "\x1b[1;36mWall\r\n";
const std::string kDoor32 = "node1/DOOR32.SYS";

std::string Door32(int type, int handle, int speed, int node) {
  std::string bytes = std::to_string(type) + "\r\n" + std::to_string(handle) + "\r\n" +
                      std::to_string(speed) + "\r\n";
  for (const char* line : {"Board", "1", "Jo Caller", "Jo", "10", "60", "1"}) {
    bytes += std::string(line) + "\r\n";
  }
  return bytes + std::to_string(node) + "\r\n";
}

std::string DoorSys(const std::string& port, int speed, int node) {
  return port + "\r\n" + std::to_string(speed) + "\r\n8\r\n" + std::to_string(node) + "\r\nY\r\n";
}

// A door directory with the door's own files and no host files: the door
// can only have read the ones the bridge wrote.
class BridgeDirectory : public DoorDirectory {
 public:
  BridgeDirectory() {
    Remove("CONFIG.RA");
    Remove("EXITINFO.BBS");
    FillDoorFiles(*this, kScreen, "");
  }
  std::string Bridged(std::string_view node = "node1") const {
    return PathOf(std::string(node) + "/pelnix-bridge-1/");
  }
};

std::string ConnectSpeedOf(const BridgeDirectory& dir) {
  return dir.Read("node1/pelnix-bridge-1/EXITINFO.BBS").substr(0, 2);
}

// The socket handle of DOOR32.SYS: the door's exit code after a saved
// entry, after a run the door itself ends with a file failure, and after
// the board's SIGTERM, which reaches the door since the bridge became it.
TEST(BridgeE2e, ASocketHandleInDoor32SysBecomesTheDoorsTelnetLine) {
  struct Case {
    const char* name;
    bool entriesFile;
    bool terminate;
    int exitCode;
  };
  const Case kCases[] = {
      {"the caller saves an entry", true, false, 0},
      {"the door's own failure: no pelnix.dat", false, false, 2},
      {"the board ends the door", true, true, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeDirectory dir;
    if (!c.entriesFile) dir.Remove("pelnix.dat");
    const std::string drop = Door32(2, 3, 38400, 1);
    dir.Write(kDoor32, drop);
    DoorSession door(ProgramPath("bridge"), dir, {dir.PathOf(kDoor32), dir.Prefix()});
    if (!c.entriesFile) {
      EXPECT_EQ(door.Wait(), c.exitCode) << door.Local();
      EXPECT_NE(door.Local().find("Runtime error 002 at "), std::string::npos) << door.Local();
      continue;
    }
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller() << door.Local();
    EXPECT_TRUE(door.Caller().starts_with(kClear + kScreen)) << "the line is the socket";
    if (c.terminate) {
      door.Signal(SIGTERM);
    } else {
      door.SendCaller("hello wall\rx");
    }
    EXPECT_EQ(door.Wait(), c.exitCode) << door.Local();
    EXPECT_EQ(dir.Read("pelnix.dat"), c.terminate ? "" : "hello wall\r\n");
    EXPECT_EQ(dir.Read(kDoor32), drop) << "a drop file is never written to";
    EXPECT_EQ(ConnectSpeedOf(dir), std::string("\x00\x96", 2)) << "38400, low byte first";
    EXPECT_EQ(dir.Read("node1/pelnix-bridge-1/CONFIG.RA"), std::string(kConfigRecordSize, '\0'));
  }
}

// A board that pumps its caller through the door's standard input and
// output writes the real connect speed; with --stdio the door makes a local
// call of it instead of taking the silent line for a hang-up.
TEST(BridgeE2e, StandardInputAndOutputIsALocalCall) {
  BridgeDirectory dir;
  dir.Write("node1/DOOR.SYS", DoorSys("COM1:", 38400, 1));
  DoorSession door(ProgramPath("bridge"), dir,
                   {"--stdio", dir.PathOf("node1/DOOR.SYS"), dir.Prefix()});
  ASSERT_TRUE(door.WaitForLocal(kField)) << door.Local();
  door.PressLocal("on the console\rx");
  EXPECT_EQ(door.Wait(), 0) << door.Local();
  EXPECT_EQ(dir.Read("pelnix.dat"), "on the console\r\n");
  EXPECT_EQ(door.Local().find(kHangUp), std::string::npos) << door.Local();
  EXPECT_EQ(door.Caller(), "") << "nothing on the line";
  EXPECT_EQ(ConnectSpeedOf(dir), std::string(2, '\0'));
}

// The caller's side of a line the test cannot pump from the test's thread
// while RunProgram waits for the door: a thread that takes the connection
// (when given a listener), waits for the field, types the keys and keeps
// what the door sent.
class Caller {
 public:
  Caller(int fd, bool listening, std::string keys)
      : thread_([this, fd, listening, keys] { Serve(fd, listening, keys); }) {}
  ~Caller() { Finish(); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Stops once everything sent so far is read; what the door sent.
  const std::string& Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Serve(int fd, bool listening, const std::string& keys) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int line = fd;
    if (listening) {
      pollfd p{fd, POLLIN, 0};
      while (!stop_ && poll(&p, 1, 50) == 0 && MsLeft(deadline) > 0) {
      }
      line = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (line < 0) return;
    }
    fcntl(line, F_SETFL, fcntl(line, F_GETFL) | O_NONBLOCK);
    bool typed = false;
    for (bool open = true; open && MsLeft(deadline) > 0;) {
      const bool last = stop_;
      pollfd p{line, POLLIN, 0};
      poll(&p, 1, last ? 0 : 50);
      open = ReadAvailable(line, &received_);
      if (!typed && received_.find(kField) != std::string::npos) {
        typed = write(line, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
      }
      if (last) break;
    }
    if (listening) close(line);
  }

  std::atomic<bool> stop_{false};
  std::string received_;
  std::thread thread_;
};

int Listener(uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// The other handovers, each with the caller on the line the test holds.
TEST(BridgeE2e, EveryOtherHandoverReachesTheCaller) {
  enum class Side { kListener, kSocket, kTerminal };
  struct Case {
    const char* name;
    Side side;
    std::string dropName;
    std::string drop;  // {FD} and {PORT} stand for the test's line
    std::vector<std::string> options;
  };
  const Case kCases[] = {
      {"the door connects back",
       Side::kListener,
       "DOOR32.SYS",
       Door32(0, 0, 0, 1),
       {"--connect", "127.0.0.1:{PORT}"}},
      {"the socket handle on the command line, raw",
       Side::kSocket,
       "DORINFO1.DEF",
       "Board\r\nSYS\r\nOP\r\nCOM0\r\n0 BAUD,N,8,1\r\n",
       {"--handle", "5", "--raw"}},
      {"a serial handle in DOOR32.SYS", Side::kTerminal, "DOOR32.SYS", Door32(1, 5, 2400, 1), {}},
      {"COM2 of DOOR.SYS on the sysop's device",
       Side::kTerminal,
       "DOOR.SYS",
       DoorSys("COM2:", 9600, 1),
       {"--serial", "{DEVICE}"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeDirectory dir;
    int ours = -1, theirs = -1;
    std::string device;
    uint16_t port = 0;
    if (c.side == Side::kListener) {
      ours = Listener(port);
    } else if (c.side == Side::kSocket) {
      int pair[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
      ours = pair[0];
      theirs = pair[1];
    } else {
      char name[128] = {};
      ASSERT_EQ(openpty(&ours, &theirs, name, nullptr, nullptr), 0);
      device = name;
    }
    ASSERT_GE(ours, 0);
    RunOptions run;
    for (std::string option : c.options) {
      if (option == "{DEVICE}") option = device;
      if (const auto at = option.find("{PORT}"); at != std::string::npos) {
        option.replace(at, 6, std::to_string(port));
      }
      run.args.push_back(option);
    }
    dir.Write("node1/" + c.dropName, c.drop);
    run.args.push_back(dir.PathOf("node1/" + c.dropName));
    run.args.push_back(dir.Prefix());
    // The test's other end is descriptor 5, the handle the drop file or
    // --handle names; a device the door opens by its name needs none.
    if (theirs >= 0) run.descriptors = {{5, theirs}};
    RunResult result;
    std::string received;
    {
      Caller caller(ours, c.side == Side::kListener, "via the bridge\rx");
      result = RunProgram(ProgramPath("bridge"), run);
      received = caller.Finish();
    }
    EXPECT_EQ(result.exitCode, 0) << result.errors << result.output;
    EXPECT_EQ(dir.Read("pelnix.dat"), "via the bridge\r\n") << result.errors;
    EXPECT_NE(received.find(kField), std::string::npos) << received;
    EXPECT_NE(received.find(kSaving), std::string::npos) << received;
    close(ours);
    if (theirs >= 0) close(theirs);
  }
}

// Every refusal: its exit code and its reason on standard error, the door
// not started (it would have written to its local screen) and the drop file
// as it was.
TEST(BridgeE2e, ARefusedCallNeverStartsTheDoor) {
  struct Case {
    const char* name;
    std::string dropName;  // "" writes no drop file
    std::string drop;
    std::vector<std::string> options;
    int exitCode;
    std::string message;
  };
  const Case kCases[] = {
      {"an unknown option",
       "DOOR32.SYS",
       Door32(2, 3, 0, 1),
       {"--baud", "9600"},
       64,
       "unknown option --baud"},
      {"no drop file", "", "", {}, 65, "cannot read the drop file"},
      {"too few lines", "DOOR.SYS", "COM1:\r\n2400\r\n", {}, 66, "DOOR.SYS has 2 lines"},
      {"a node that is no number",
       "DOOR.SYS",
       "COM1:\r\n2400\r\n8\r\nx\r\n",
       {},
       67,
       "the node, is not a number"},
      {"a drop file of no kind", "CALLINFO.TXT", "hello\r\n", {}, 68, "cannot tell what kind"},
      {"a handle that is not open",
       "DOOR32.SYS",
       Door32(2, 9, 0, 1),
       {},
       69,
       "the handle 9 (DOOR32.SYS line 2) is not an open descriptor"},
      {"a symlink in the private directory's place",
       "DOOR32.SYS",
       Door32(0, 0, 0, 1),
       {},
       70,
       "is a symlink or no directory: refused"},
      {"no door there",
       "DOOR32.SYS",
       Door32(0, 0, 0, 1),
       {"--door", "/nonexistent/door"},
       71,
       "the door /nonexistent/door is not there or not runnable"},
      {"a door that cannot run",
       "DOOR32.SYS",
       Door32(0, 0, 0, 1),
       {"--door", "{BROKEN}"},
       71,
       "cannot start the door"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeDirectory dir;
    dir.MakeDirectory("node1");
    dir.MakeDirectory("elsewhere");
    std::filesystem::create_directory_symlink(dir.PathOf("elsewhere"),
                                              dir.PathOf("node1/pelnix-bridge-1"));
    if (c.exitCode != 70) dir.Remove("node1/pelnix-bridge-1");
    const std::string broken = dir.Write("broken", "not a program\n");
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    const std::string dropPath =
        dir.PathOf("node1/" + (c.dropName.empty() ? "DOOR32.SYS" : c.dropName));
    if (!c.dropName.empty()) dir.Write("node1/" + c.dropName, c.drop);
    RunOptions run;
    for (const std::string& option : c.options) {
      run.args.push_back(option == "{BROKEN}" ? broken : option);
    }
    run.args.push_back(dropPath);
    run.args.push_back(dir.Prefix());
    const RunResult result = RunProgram(ProgramPath("bridge"), run);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    EXPECT_TRUE(result.errors.starts_with("pelnix-bridge: ")) << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "") << "the door wrote to its screen";
    EXPECT_EQ(dir.Read("pelnix.dat"), "");
    EXPECT_EQ(dir.Read(dropPath.substr(dir.Prefix().size())), c.drop);
    EXPECT_TRUE(std::filesystem::is_empty(dir.PathOf("elsewhere"))) << "a symlink followed";
  }
}

}  // namespace
}  // namespace e2e
