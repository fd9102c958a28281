// The built door's start-up, run as a board starts it, in a temporary
// directory: every way the start-up can end, with the exact bytes on the
// local screen (standard output) and the exit code, and the forms of the
// command line, RA and the host files that it accepts. A run that gets past
// the start-up is told by the main flow's first stop: with no control file
// there, it ends with the run-time error report for code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/door_child.h"
#include "testing/door_screen_bytes.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

using platform::TempDir;
using std::string;

// A record of the given size; the first two bytes are the connect speed.
string Record(std::size_t size, const string& first = string(2, '\0')) {
  string bytes(size, 'r');
  bytes.replace(0, std::min(first.size(), size), first.substr(0, size));
  return bytes;
}

bool PassedStartUp(const RunResult& r) {
  return r.exitCode == 2 && r.output.starts_with("Runtime error 002 at ") &&
         r.output.find('\xfe') == string::npos;
}

// A board's layout: the host directory bbs/ named by RA with CONFIG.RA, a
// node directory node/ with EXITINFO.BBS of a local call, and a line that
// opens (FOSSIL_COM2=none). Each test spoils one thing.
class DoorStartup : public ::testing::Test {
 protected:
  DoorStartup() { Lay(dir); }

  static void Lay(const TempDir& board) {
    board.MakeDirectory("bbs");
    board.MakeDirectory("node");
    board.Write("bbs/CONFIG.RA", Record(kConfigRecordSize));
    board.Write("node/EXITINFO.BBS", Record(kExitInfoRecordSize));
  }

  // Settings in env replace the layout's, names in unset remove them.
  static RunResult RunIn(const TempDir& board, std::vector<string> args,
                         const std::vector<string>& env = {},
                         const std::vector<string>& unset = {}) {
    RunOptions options;
    options.args = std::move(args);
    options.workingDirectory = board.Path();
    options.setEnv = env;
    for (const string& setting : {"RA=" + board.PathOf("bbs"), string("FOSSIL_COM2=none")}) {
      string name = setting.substr(0, setting.find('=') + 1);
      auto named = [&](const string& s) { return (s + "=").starts_with(name); };
      if (std::none_of(env.begin(), env.end(), named) &&
          std::none_of(unset.begin(), unset.end(), named)) {
        options.setEnv.push_back(setting);
      }
    }
    options.unsetEnv = {"FOSSIL_COM"};
    options.unsetEnv.insert(options.unsetEnv.end(), unset.begin(), unset.end());
    // The local keyboard stays open, so that no end of input ends the run.
    options.keepInputOpen = true;
    options.timeoutMs = 60000;
    return RunProgram(ProgramPath("door"), options);
  }
  RunResult Run(std::vector<string> args, const std::vector<string>& env = {},
                const std::vector<string>& unset = {}) {
    return RunIn(dir, std::move(args), env, unset);
  }
  RunResult RunNode() { return Run({"5", "2", dir.PathOf("node/")}); }

  TempDir dir;
};

TEST_F(DoorStartup, BadCommandLinesGetTheUsageText) {
  const std::vector<std::vector<string>> kCases = {
      {}, {"5"}, {"5", "x"}, {"5", "2x"}, {"0", "2"}, {"abc", "2"}, {"256", "2"},
  };
  for (const auto& args : kCases) {
    string shown;
    for (const string& a : args) shown += a + " ";
    SCOPED_TRACE("command line: " + shown);
    RunResult r = Run(args);
    EXPECT_EQ(r.output, kUsage);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errors, "");
  }
}

TEST_F(DoorStartup, EndsWithTheMessageOfWhatFailedFirst) {
  struct Case {
    const char* name;
    std::vector<string> args;
    std::vector<string> env = {};
    std::vector<string> unset = {};
    const char* removed = "";  // made missing before the run
    string output;
    int exitCode = 0;
    bool lineComplains = false;  // the line says why it did not open, not a host file
  };
  const string node = dir.PathOf("node/");
  const Case kCases[] = {
      {.name = "CONFIG.RA missing",
       .args = {"5", "2", node},
       .removed = "bbs/CONFIG.RA",
       .output = kConfigFailed},
      {.name = "RA unset: the root has no CONFIG.RA",
       .args = {"5", "2", node},
       .unset = {"RA"},
       .output = kConfigFailed},
      {.name = "host directory missing",
       .args = {"5", "2", node},
       .env = {"RA=" + dir.PathOf("nobbs")},
       .output = kConfigFailed},
      {.name = "unknown line form",
       .args = {"5", "2", node},
       .env = {"FOSSIL_COM2=bogus:1"},
       .output = kFossilFailed,
       .lineComplains = true},
      {.name = "descriptor not open",
       .args = {"5", "2", node},
       .env = {"FOSSIL_COM2=fd:9"},
       .output = kFossilFailed,
       .lineComplains = true},
      {.name = "telnet descriptor not open",
       .args = {"5", "2", node},
       .env = {"FOSSIL_COM2=telnet:9"},
       .output = kFossilFailed,
       .lineComplains = true},
      {.name = "missing device",
       .args = {"5", "2", node},
       .env = {"FOSSIL_COM2=" + dir.PathOf("no-such-tty")},
       .output = kFossilFailed,
       .lineComplains = true},
      {.name = "port parameter 0 asks for port 65535",
       .args = {"5", "0", node},
       .env = {"FOSSIL_COM=none"},
       .output = kFossilFailed,
       .lineComplains = true},
      {.name = "line fails before a missing EXITINFO.BBS is looked at",
       .args = {"5", "2", node},
       .env = {"FOSSIL_COM2=fd:9"},
       .removed = "node/EXITINFO.BBS",
       .output = kFossilFailed,
       .lineComplains = true},
      {.name = "EXITINFO.BBS missing",
       .args = {"5", "2", node},
       .removed = "node/EXITINFO.BBS",
       .output = kExitInfoFailed},
      {.name = "parameter 3 without its separator",
       .args = {"5", "2", dir.PathOf("node")},
       .output = kExitInfoFailed},
      {.name = "no parameter 3 and none in the working directory",
       .args = {"5", "2"},
       .output = kExitInfoFailed},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dir.Write("bbs/CONFIG.RA", Record(kConfigRecordSize));
    dir.Write("node/EXITINFO.BBS", Record(kExitInfoRecordSize));
    if (*c.removed) std::filesystem::remove(dir.PathOf(c.removed));
    if (!c.unset.empty() && std::filesystem::exists("/CONFIG.RA")) continue;
    RunResult r = Run(c.args, c.env, c.unset);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // One line on standard error says why: the line that did not open, or
    // the host file that could not be (failure_report_test.cpp has its words).
    EXPECT_TRUE(r.errors.starts_with(c.lineComplains ? "pelnix-door: fossil port "
                                                     : "pelnix-door: cannot open "))
        << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
  }
}

TEST_F(DoorStartup, ShortHostFilesEndWithCode100AndLongOnesAreAccepted) {
  struct Case {
    const char* name;
    std::size_t configSize;
    std::size_t exitInfoSize;
    bool passes;
  };
  const Case kCases[] = {
      {"CONFIG.RA one byte short", kConfigRecordSize - 1, kExitInfoRecordSize, false},
      {"CONFIG.RA empty", 0, kExitInfoRecordSize, false},
      {"CONFIG.RA one byte long", kConfigRecordSize + 1, kExitInfoRecordSize, true},
      {"EXITINFO.BBS one byte short", kConfigRecordSize, kExitInfoRecordSize - 1, false},
      {"EXITINFO.BBS one byte long", kConfigRecordSize, kExitInfoRecordSize + 1, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    dir.Write("bbs/CONFIG.RA", Record(c.configSize));
    dir.Write("node/EXITINFO.BBS", Record(c.exitInfoSize));
    RunResult r = RunNode();
    if (c.passes) {
      EXPECT_TRUE(PassedStartUp(r)) << r.exitCode << " " << r.output;
    } else {
      EXPECT_TRUE(IsReport(r.output, "100", "door_startup.cpp")) << r.output;
      EXPECT_EQ(r.exitCode, 100);
    }
  }
}

TEST_F(DoorStartup, ReadOnlyHostFilesAreRefused) {
  struct Case {
    const char* file;
    string output;
  };
  const Case kCases[] = {{"bbs/CONFIG.RA", kConfigFailed}, {"node/EXITINFO.BBS", kExitInfoFailed}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    // A board of its own: a read-only file cannot be written again.
    TempDir board;
    Lay(board);
    if (!board.MakeReadOnly(c.file)) {
      GTEST_SKIP() << platform::kNoReadOnlyFile << "; the unit tests cover the refusal";
    }
    RunResult r = RunIn(board, {"5", "2", board.PathOf("node/")});
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.exitCode, 0);
  }
}

TEST_F(DoorStartup, AcceptedForms) {
  string back = dir.Path();
  std::replace(back.begin(), back.end(), '/', '\\');
  dir.Write("nodeEXITINFO.BBS", Record(kExitInfoRecordSize));
  struct Case {
    const char* name;
    std::vector<string> args;
    std::vector<string> env = {};
  };
  const Case kCases[] = {
      {.name = "node -1 is node 255", .args = {"-1", "2", dir.PathOf("node/")}},
      {.name = "RA with its closing separator",
       .args = {"5", "2", dir.PathOf("node/")},
       .env = {"RA=" + dir.PathOf("bbs/")}},
      {.name = "backslashes everywhere",
       .args = {"5", "2", back + "\\node\\"},
       .env = {"RA=" + back + "\\bbs\\"}},
      {.name = "backslashes, RA without its closing one",
       .args = {"5", "2", back + "\\node\\"},
       .env = {"RA=" + back + "\\bbs"}},
      {.name = "parameter 3 is a prefix", .args = {"5", "2", dir.PathOf("node")}},
      {.name = "EXITINFO.BBS in the working directory without parameter 3", .args = {"5", "2"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir.PathOf("EXITINFO.BBS"));
    if (c.args.size() == 2) dir.Write("EXITINFO.BBS", Record(kExitInfoRecordSize));
    RunResult r = Run(c.args, c.env);
    EXPECT_TRUE(PassedStartUp(r)) << r.exitCode << " " << r.output;
  }
}

}  // namespace
}  // namespace e2e
