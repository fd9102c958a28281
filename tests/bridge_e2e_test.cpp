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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/door_screen_bytes.h"
#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/held_lock.h"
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
};

// The call directory of node 1's call whose bridge (and door) is that
// process, relative to the door directory.
std::string CallDirOf(pid_t pid) { return "node1/pelnix-bridge-1." + std::to_string(pid) + "/"; }

std::string ConnectSpeedOf(const BridgeDirectory& dir, pid_t pid) {
  return dir.Read(CallDirOf(pid) + "EXITINFO.BBS").substr(0, 2);
}

// A stand-in for the door, which the bridge becomes: it shows the directory
// and the speed of the EXITINFO.BBS it was given, waits for a line on its
// console, shows the speed again and ends, so a test can hold it running
// while another call starts.
std::string WriteStandInDoor(const BridgeDirectory& dir) {
  const std::string path = dir.Write("stand-in-door",
                                     "#!/bin/sh\n"
                                     "exitinfo=\"${3}EXITINFO.BBS\"\n"
                                     "speed() { od -An -tu2 -N2 \"$exitinfo\" | tr -d ' '; }\n"
                                     "echo \"dir $3 line $FOSSIL_COM1 first $(speed).\"\n"
                                     "read release\n"
                                     "echo \"again $(speed).\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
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
      {"the door's own failure: no pelnix.ans", false, false, 2},
      {"the board ends the door", true, true, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeDirectory dir;
    if (!c.entriesFile) dir.Remove("pelnix.ans");
    const std::string drop = Door32(2, 3, 38400, 1);
    dir.Write(kDoor32, drop);
    DoorSession door(ProgramPath("bridge"), dir, {dir.PathOf(kDoor32), dir.Prefix()});
    const pid_t pid = door.Pid();  // the bridge's, which became the door
    if (!c.entriesFile) {
      EXPECT_EQ(door.Wait(), c.exitCode) << door.Local();
      EXPECT_NE(door.Local().find("Runtime error 002 at "), std::string::npos) << door.Local();
      continue;
    }
    ASSERT_TRUE(door.WaitForCaller(kField)) << door.Caller() << door.Local();
    EXPECT_TRUE(door.Caller().starts_with(kClear + kScreen)) << "the line is the socket";
    const std::string lock = dir.PathOf(CallDirOf(pid) + "call.lock");
    EXPECT_TRUE(LockHeld(lock)) << "the door holds its call's lock";
    if (c.terminate) {
      door.Signal(SIGTERM);
    } else {
      door.SendCaller("hello wall\rx");
    }
    EXPECT_EQ(door.Wait(), c.exitCode) << door.Local();
    EXPECT_EQ(dir.Read("pelnix.dat"), c.terminate ? "" : "hello wall\r\n");
    // The call log names the caller by the drop file's alias.
    EXPECT_NE(dir.Read("pelnix.log")
                  .find(c.terminate ? "\t1\t38400\tbreak\tJo\t\n"
                                    : "\t1\t38400\tsaved\tJo\thello wall\n"),
              std::string::npos)
        << dir.Read("pelnix.log");
    EXPECT_EQ(dir.Read(kDoor32), drop) << "a drop file is never written to";
    EXPECT_EQ(ConnectSpeedOf(dir, pid), std::string("\x00\x96", 2)) << "38400, low byte first";
    EXPECT_EQ(dir.Read(CallDirOf(pid) + "CONFIG.RA"), std::string(kConfigRecordSize, '\0'));
    EXPECT_FALSE(LockHeld(lock)) << "the lock ends with the door";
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
  const pid_t pid = door.Pid();
  ASSERT_TRUE(door.WaitForLocal(kField)) << door.Local();
  door.PressLocal("on the console\rx");
  EXPECT_EQ(door.Wait(), 0) << door.Local();
  EXPECT_EQ(dir.Read("pelnix.dat"), "on the console\r\n");
  EXPECT_EQ(door.Local().find(kHangUp), std::string::npos) << door.Local();
  EXPECT_EQ(door.Caller(), "") << "nothing on the line";
  EXPECT_EQ(ConnectSpeedOf(dir, pid), std::string(2, '\0'));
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
// as it was. A wrapper in front of the bridge, whose process the bridge
// keeps ($$ in it is the bridge's number), plants what stands in the place
// of the call's own directory.
TEST(BridgeE2e, ARefusedCallNeverStartsTheDoor) {
  struct Case {
    const char* name;
    std::string dropPath;  // in the door directory; "" writes no drop file
    std::string drop;
    std::vector<std::string> options;
    int exitCode;
    std::string message;
    std::string wrapper = "";  // shell commands run in the node's directory first; RUN
                               // set there goes in front of the bridge
    bool linked = false;       // the drop file is a link to a file holding `drop`
  };
  const std::string deep = "node1/" + std::string(40, 'd') + "/DOOR32.SYS";
  const Case kCases[] = {
      {"an unknown option",
       kDoor32,
       Door32(2, 3, 0, 1),
       {"--baud", "9600"},
       64,
       "unknown option --baud"},
      {"a drop file's directory with a backslash",
       "node1/back\\slash/DOOR32.SYS",
       Door32(0, 0, 0, 1),
       {},
       64,
       "back\\slash/pelnix-bridge-1."},
      {"a drop file's directory too long for the door",
       deep,
       Door32(0, 0, 0, 1),
       {},
       64,
       "longer than 79 characters"},
      {"a door directory with a backslash",
       kDoor32,
       Door32(0, 0, 0, 1),
       {"--", "{DIR}sub\\dir/"},
       64,
       "it holds a \\, which the door reads as a /"},
      {"no drop file", "", "", {}, 65, "cannot read the drop file"},
      {"a drop file over 64 KiB",
       kDoor32,
       Door32(0, 0, 0, 1) + std::string(70000, ' '),
       {},
       65,
       " is " + std::to_string(Door32(0, 0, 0, 1).size() + 70000) +
           " bytes: refused, a drop file is at most 65536"},
      {"too few lines", "node1/DOOR.SYS", "COM1:\r\n2400\r\n", {}, 66, "DOOR.SYS has 2 lines"},
      {"a node that is no number",
       "node1/DOOR.SYS",
       "COM1:\r\n2400\r\n8\r\nx\r\n",
       {},
       67,
       "the node, is not a number"},
      {"a handle past every descriptor",
       kDoor32,
       "2\r\n99999999999\r\n0\r\n" + Door32(2, 3, 0, 1).substr(9),
       {},
       67,
       "the handle, is out of range (no descriptor): \"99999999999\""},
      {"a drop file of no kind",
       "node1/CALLINFO.TXT",
       "hello\r\n",
       {},
       68,
       "cannot tell what kind"},
      {"a link to another file the board's user may read",
       kDoor32,
       "root:$6$saltsalt$secrethashsecrethash:19000:0:99999:7:::\n" + Door32(2, 3, 0, 1),
       {},
       68,
       "not \"root:$6$saltsalt$sec...\"",
       "",
       true},
      {"a handle that is not open",
       kDoor32,
       Door32(2, 9, 0, 1),
       {},
       69,
       "the handle 9 (DOOR32.SYS line 2) is not an open descriptor"},
      {"a symlink in the call directory's place",
       kDoor32,
       Door32(0, 0, 0, 1),
       {},
       70,
       "is a symlink or no directory: refused",
       "ln -s ../elsewhere pelnix-bridge-1.$$"},
      {"a call directory another user left",
       kDoor32,
       Door32(0, 0, 0, 1),
       {},
       70,
       "belongs to user 65534",
       "mkdir pelnix-bridge-1.$$ && chown 65534 pelnix-bridge-1.$$"},
      // A trial run as root left it, and the board's user cannot even open it.
      {"a call directory root left, for the board's user",
       kDoor32,
       Door32(0, 0, 0, 1),
       {},
       70,
       "belongs to user 0 (root), not to user 65534 who runs the bridge: remove it as that user "
       "or root (rm -r ",
       "chmod 755 .. && chmod 777 . && mkdir -m 700 pelnix-bridge-1.$$ && "
       "RUN='setpriv --reuid=65534 --regid=65534 --clear-groups'"},
      {"no door there",
       kDoor32,
       Door32(0, 0, 0, 1),
       {"--door", "/nonexistent/door"},
       71,
       "the door /nonexistent/door is not there or not runnable"},
      {"a door that cannot run",
       kDoor32,
       Door32(0, 0, 0, 1),
       {"--door", "{BROKEN}"},
       71,
       "cannot start the door"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.exitCode == 70 && c.message.starts_with("belongs") &&
        (geteuid() != 0 || !HaveCommand("setpriv"))) {
      continue;  // only root can give a directory to another user or become one
    }
    BridgeDirectory dir;
    dir.MakeDirectory("node1");
    dir.MakeDirectory("elsewhere");
    const std::string broken = dir.Write("broken", "not a program\n");
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    const std::string dropPath = dir.PathOf(c.dropPath.empty() ? kDoor32 : c.dropPath);
    if (c.linked) {
      dir.Write("secret", c.drop);
      std::filesystem::create_symlink(dir.PathOf("secret"), dropPath);
    } else if (!c.dropPath.empty()) {
      dir.Write(c.dropPath, c.drop);
    }
    RunOptions run;
    if (!c.wrapper.empty()) {
      run.prefix = {"sh", "-c",
                    "cd '" + dir.PathOf("node1") + "' && " + c.wrapper +
                        " && cd / && exec $RUN \"$0\" \"$@\""};
    }
    bool positional = false;
    for (const std::string& option : c.options) {
      positional = positional || option == "--";
      if (option == "{BROKEN}") {
        run.args.push_back(broken);
      } else if (option.starts_with("{DIR}")) {
        run.args.push_back(dir.Prefix() + option.substr(5));
      } else {
        run.args.push_back(option);
      }
    }
    if (positional) {
      run.args.insert(run.args.end() - 1, dropPath);
    } else {
      run.args.push_back(dropPath);
      run.args.push_back(dir.Prefix());
    }
    const RunResult result = RunProgram(ProgramPath("bridge"), run);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.errors;
    EXPECT_TRUE(result.errors.starts_with("pelnix-bridge: ")) << result.errors;
    const std::string reason = result.errors.substr(0, result.errors.find('\n'));
    EXPECT_NE(reason.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("secrethash"), std::string::npos) << result.errors;
    EXPECT_EQ(result.output, "") << "the door wrote to its screen";
    EXPECT_EQ(dir.Read("pelnix.dat"), "");
    if (!c.dropPath.empty()) {
      EXPECT_EQ(dir.Read(dropPath.substr(dir.Prefix().size())), c.drop);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.PathOf("elsewhere"))) << "a symlink followed";
  }
}

// Two calls on one node at once (a board that restarts a node, a stuck call
// and a new one): each door reads its own call's speed, before and after the
// other call has written its files, from a directory of its own that its
// lock marks as in use.
TEST(BridgeE2e, TwoCallsOnOneNodeAtOnceEachReadTheirOwnFiles) {
  BridgeDirectory dir;
  const std::string standIn = WriteStandInDoor(dir);
  // One drop file, rewritten for the second call as the board does.
  dir.Write("node1/DOOR.SYS", DoorSys("COM1:", 2400, 1));
  const std::vector<std::string> args = {
      "--serial", "/dev/null", "--door", standIn, dir.PathOf("node1/DOOR.SYS"), dir.Prefix()};
  DoorSession first(ProgramPath("bridge"), dir, args);
  const pid_t firstPid = first.Pid();
  ASSERT_TRUE(first.WaitForLocal("first 2400.")) << first.Local();

  dir.Write("node1/DOOR.SYS", DoorSys("COM1:", 9600, 1));
  DoorSession second(ProgramPath("bridge"), dir, args);
  const pid_t secondPid = second.Pid();
  ASSERT_TRUE(second.WaitForLocal("first 9600.")) << second.Local();
  EXPECT_NE(second.Local().find("dir " + dir.PathOf(CallDirOf(secondPid))), std::string::npos)
      << second.Local();
  EXPECT_TRUE(dir.Exists(CallDirOf(firstPid) + "EXITINFO.BBS")) << "the running call's files";
  EXPECT_TRUE(LockHeld(dir.PathOf(CallDirOf(firstPid) + "call.lock")));
  EXPECT_TRUE(LockHeld(dir.PathOf(CallDirOf(secondPid) + "call.lock")));

  first.PressLocal("\n");
  ASSERT_TRUE(first.WaitForLocal("again ")) << first.Local();
  EXPECT_NE(first.Local().find("again 2400."), std::string::npos) << first.Local();
  second.PressLocal("\n");
  ASSERT_TRUE(second.WaitForLocal("again ")) << second.Local();
  EXPECT_NE(second.Local().find("again 9600."), std::string::npos) << second.Local();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
}

// A call removes the directories of the calls before it whose lock nobody
// holds any more, and leaves one whose lock a process still holds (a stuck
// call's door, or something it started) and an earlier version's.
TEST(BridgeE2e, ACallRemovesTheDirectoriesOfEndedCalls) {
  struct Case {
    const char* name;
    bool held;
  };
  const Case kCases[] = {{"the earlier call ended", false}, {"its lock is still held", true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BridgeDirectory dir;
    const std::string standIn = WriteStandInDoor(dir);
    dir.Write("node1/DOOR.SYS", DoorSys("COM1:", 2400, 1));
    dir.Write("node1/pelnix-bridge-1/EXITINFO.BBS", "an earlier version's");
    RunOptions run;
    run.args = {"--serial",  "/dev/null", "--door", standIn, dir.PathOf("node1/DOOR.SYS"),
                dir.Prefix()};
    run.input = "\n";
    const RunResult earlier = RunProgram(ProgramPath("bridge"), run);
    ASSERT_EQ(earlier.exitCode, 0) << earlier.errors;
    const std::size_t at = earlier.output.find("dir ") + 4;
    const std::string earlierDir = earlier.output.substr(at, earlier.output.find(' ', at) - at);
    ASSERT_TRUE(std::filesystem::exists(earlierDir + "EXITINFO.BBS")) << earlier.output;

    int holder = -1;
    if (c.held) {
      holder = open((earlierDir + "call.lock").c_str(), O_RDWR | O_CLOEXEC);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &whole), 0);
    }
    const RunResult next = RunProgram(ProgramPath("bridge"), run);
    EXPECT_EQ(next.exitCode, 0) << next.errors;
    EXPECT_NE(next.output.find("again 2400."), std::string::npos) << next.output;
    EXPECT_EQ(std::filesystem::exists(earlierDir), c.held) << earlierDir;
    EXPECT_EQ(dir.Read("node1/pelnix-bridge-1/EXITINFO.BBS"), "an earlier version's");
    if (holder >= 0) close(holder);
  }
}

// A telnet board's usual DOOR.SYS names COM1: without --handle the bridge
// says which device it gives the door for it, in one line, and starts it.
TEST(BridgeE2e, ADefaultSerialDeviceIsNamedOnStandardError) {
  BridgeDirectory dir;
  const std::string standIn = WriteStandInDoor(dir);
  dir.Write("node1/DOOR.SYS", DoorSys("COM1:", 38400, 1));
  RunOptions run;
  run.args = {"--door", standIn, dir.PathOf("node1/DOOR.SYS"), dir.Prefix()};
  run.input = "\n";
  const RunResult result = RunProgram(ProgramPath("bridge"), run);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_NE(result.output.find("line /dev/ttyS0 first 38400."), std::string::npos) << result.output;
  EXPECT_TRUE(result.errors.starts_with(
      "pelnix-bridge: DOOR.SYS names COM1, so the door's line is /dev/ttyS0 ("))
      << result.errors;
  EXPECT_NE(result.errors.find("--handle"), std::string::npos) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
}

}  // namespace
}  // namespace e2e
