// The built net program: check's one line per fault and its exit code, and
// an export whose packet an import on another wall takes, with the files
// each run leaves behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built net program as a child process and judges it by its exit code, both output
// streams and the files it leaves. Board lays out a whole board under a root, so one temporary
// directory can hold two. Only those files carry state from one run to the next, so the order of
// writes and runs matters. PELNIX_LOG is unset so that a value in the developer's environment
// cannot reach the child.
e2e::RunResult Net(std::vector<std::string> args) {
  e2e::RunOptions options;
  options.args = std::move(args);
  options.unsetEnv = {"PELNIX_LOG"};
  return e2e::RunProgram(e2e::ProgramPath("net"), options);
}

// A board with its wall, spool directories and configuration under `root`.
void Board(const platform::TempDir& dir, const std::string& root, const std::string& node) {
  dir.Write(root + "/door/pelnix.ctl", "10\r\n5\r\n40\r\n14\r\nBoard " + node + "\r\n");
  dir.Write(root + "/door/pelnix.dat", "");
  fs::create_directories(dir.PathOf(root + "/in"));
  fs::create_directories(dir.PathOf(root + "/out"));
  // These names are relative and Net sets no working directory, yet results are expected under
  // root, so the program must resolve them from the configuration's directory.
  dir.Write(root + "/net.cfg", "# the wall of board " + node + "\naddress 99:99/" + node +
                                   "\npoint 99:99/" + node +
                                   ".1\narea PELNIX\ninbound in\n"
                                   "outbound out\nentries door/pelnix.dat\n");
}

}  // namespace

TEST(NetProgram, CheckSaysEachFaultOnItsOwnLine) {
  platform::TempDir dir;
  dir.Write("net.cfg", "address 99:99/2\npoint 99:98/5.1\narea two words\ncolour blue\n");
  e2e::RunResult r = Net({"check", dir.PathOf("net.cfg")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output, "");
  const char* kFaults[] = {"line 3: the area tag must be one word",
                           "line 4: unknown key \"colour\"",
                           "no inbound line",
                           "no outbound line",
                           "no entries line",
                           "the wall's point 99:98/5.1 is no point of 99:99/2"};
  // Each fault is searched for by itself, so neither their order nor the absence of further lines
  // is checked.
  for (const char* fault : kFaults) {
    SCOPED_TRACE(fault);
    EXPECT_NE(r.errors.find("pelnix-net: " + dir.PathOf("net.cfg") + ": " + fault + "\n"),
              std::string::npos)
        << r.errors;
  }
  EXPECT_EQ(Net({"export"}).exitCode, 1);
}

TEST(NetProgram, CheckWarnsOfAnEntriesPathTheDoorCannotName) {
  platform::TempDir dir;
  Board(dir, "b", "2");
  // A directory name of 80 characters passes the limit of 79 by itself, however short the
  // temporary path is.
  const std::string deep = std::string(80, 'd');
  dir.Write("b/" + deep + "/pelnix.dat", "");
  dir.Write("b/" + deep + "/pelnix.ctl", "10\r\n5\r\n40\r\n14\r\nBoard 2\r\n");
  dir.Write("b/net.cfg", dir.Read("b/net.cfg") + "entries " + deep + "/pelnix.dat\n");
  e2e::RunResult r = Net({"check", dir.PathOf("b/net.cfg")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, dir.PathOf("b/net.cfg") + ": no faults\n");
  EXPECT_NE(
      r.errors.find(": warning: entries " + dir.PathOf("b/" + deep + "/pelnix.dat") + " has "),
      std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("the door takes only the first 79"), std::string::npos) << r.errors;
}

TEST(NetProgram, ExportedEntryReachesAnotherWallThroughItsPointOutbound) {
  platform::TempDir dir;
  Board(dir, "a", "1");
  Board(dir, "b", "2");
  e2e::RunResult checked = Net({"check", dir.PathOf("a/net.cfg")});
  ASSERT_EQ(checked.exitCode, 0);
  EXPECT_EQ(checked.errors, "");
  ASSERT_EQ(Net({"export", dir.PathOf("a/net.cfg")}).exitCode, 0);
  dir.Write("a/door/pelnix.dat", "hello \xB0\r\n");
  e2e::RunResult exported = Net({"export", dir.PathOf("a/net.cfg")});
  ASSERT_EQ(exported.exitCode, 0) << exported.errors;
  std::vector<fs::path> packets;
  for (const auto& e : fs::directory_iterator(dir.PathOf("a/in"))) packets.push_back(e.path());
  // One packet after two exports: the first ran on an empty wall and must have left none.
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].extension(), ".pkt");
  // The tosser of board a would route it on; here it is put where b's tosser
  // leaves mail for b's wall, and addressed to it.
  std::string bytes = dir.Read("a/in/" + packets[0].filename().string());
  // Only the low byte of each little-endian field is set, enough for numbers up to 255 when the
  // next byte is zero.
  bytes[2] = 2;   // destination node
  bytes[52] = 1;  // destination point
  // The name is the address in hexadecimal: 0063 is net 99, 0002 is node 2, and 00000001 is point
  // 1.
  dir.Write("b/out/00630002.pnt/00000001.out", bytes);
  e2e::RunResult imported = Net({"import", dir.PathOf("b/net.cfg")});
  ASSERT_EQ(imported.exitCode, 0) << imported.errors;
  EXPECT_EQ(dir.Read("b/door/pelnix.dat"), "hello \xB0\r\n");
  EXPECT_FALSE(dir.Exists("b/out/00630002.pnt/00000001.out"));
  EXPECT_FALSE(dir.Exists("b/out/00630002.pnt/00000001.bsy"));
  // Only board a's control file says Board 1, so the name must have travelled inside the packet.
  EXPECT_NE(dir.Read("b/door/pelnix.log").find("\t99:99/1.1\t0\timported\tBoard 1\thello \xB0\n"),
            std::string::npos);
}
