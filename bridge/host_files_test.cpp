// The call's host files in its own call directory: their sizes and speed
// word, the directory's mode and its lock, two calls at once apart, the
// ended calls' directories removed and nothing else, the sysop's own files
// used instead, and everything in the directory's place that is refused
// rather than followed.
#include "bridge/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bridge/call_directory.h"
#include "testing/held_lock.h"
#include "testing/temp_dir.h"

namespace bridge {
namespace {

namespace fs = std::filesystem;
using platform::TempDir;

mode_t ModeOf(const std::string& path) {
  struct stat s {};
  lstat(path.c_str(), &s);
  return s.st_mode & 07777;
}

std::size_t EntriesIn(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(HostFiles, RecordsHoldTheSpeedLowByteFirst) {
  const std::string exitInfo = ExitInfoRecord(0x9600);
  ASSERT_EQ(exitInfo.size(), kExitInfoRecordSize);
  EXPECT_EQ(exitInfo.substr(0, 2), std::string("\x00\x96", 2));
  EXPECT_EQ(exitInfo.find_first_not_of('\0', 2), std::string::npos);
  EXPECT_EQ(ExitInfoRecord(0).find_first_not_of('\0'), std::string::npos);
  EXPECT_EQ(ConfigRecord(), std::string(kConfigRecordSize, '\0'));
}

// A process number no process has (above the largest pid_max).
constexpr pid_t kNoProcess = 99999999;

TEST(HostFiles, WritesBothIntoTheCallsOwnLockedDirectory) {
  TempDir node;
  const std::string name = CallDirName(7, getpid());
  const HostFiles files = PrepareHostFiles(node.Prefix(), 7, getpid(), 2400, "", "");
  ASSERT_FALSE(files.failure.Failed()) << files.failure.message;
  EXPECT_EQ(files.raDir, node.Prefix() + name + "/");
  EXPECT_EQ(files.exitInfoDir, files.raDir);
  EXPECT_EQ(ModeOf(files.raDir), 0700u);
  EXPECT_EQ(node.Read(name + "/CONFIG.RA"), ConfigRecord());
  EXPECT_EQ(node.Read(name + "/EXITINFO.BBS"), ExitInfoRecord(2400));
  EXPECT_EQ(EntriesIn(files.raDir), 3u) << "the two files and the lock, no temporary";
  EXPECT_TRUE(e2e::LockHeld(files.raDir + kCallLockName));
  EXPECT_EQ(fcntl(files.lockFd, F_GETFD) & FD_CLOEXEC, 0) << "the door must inherit the lock";
  close(files.lockFd);
  EXPECT_FALSE(e2e::LockHeld(files.raDir + kCallLockName));
}

// Two calls on one node at once, as a board that restarts a node makes
// them: each keeps its own speed, and neither removes the other's files.
TEST(HostFiles, TwoCallsAtOnceKeepTheirOwnFiles) {
  TempDir node;
  const HostFiles first = PrepareHostFiles(node.Prefix(), 1, getpid(), 2400, "", "");
  ASSERT_FALSE(first.failure.Failed()) << first.failure.message;
  // The second call's bridge is another living process.
  const HostFiles second = PrepareHostFiles(node.Prefix(), 1, getppid(), 9600, "", "");
  ASSERT_FALSE(second.failure.Failed()) << second.failure.message;
  EXPECT_NE(first.exitInfoDir, second.exitInfoDir);
  EXPECT_EQ(node.Read(first.exitInfoDir.substr(node.Prefix().size()) + "EXITINFO.BBS"),
            ExitInfoRecord(2400));
  EXPECT_EQ(node.Read(second.exitInfoDir.substr(node.Prefix().size()) + "EXITINFO.BBS"),
            ExitInfoRecord(9600));
  close(first.lockFd);
  close(second.lockFd);
}

// What a call finds beside the drop file from earlier calls: the call
// directories of calls that ended go, everything else stays as it was.
TEST(HostFiles, RemovesTheDirectoriesOfCallsThatEnded) {
  struct Case {
    const char* name;
    std::string leftover;
    void (*prepare)(const TempDir& node, const std::string& leftover, int& held);
    bool removed;
  };
  const auto withLock = [](const TempDir& node, const std::string& leftover, int&) {
    node.Write(leftover + "/EXITINFO.BBS", "old");
    node.Write(leftover + "/" + kCallLockName, "");
  };
  const Case kCases[] = {
      {"its door ended", CallDirName(1, kNoProcess), withLock, true},
      {"another node's call that ended", CallDirName(2, kNoProcess), withLock, true},
      {"left by an earlier process of this number", CallDirName(3, getpid()), withLock, true},
      {"its bridge died before the lock", CallDirName(1, kNoProcess),
       [](const TempDir& node, const std::string& leftover, int&) {
         node.Write(leftover + "/CONFIG.RA", "old");
       },
       true},
      {"a link inside is removed, not followed", CallDirName(1, kNoProcess),
       [](const TempDir& node, const std::string& leftover, int&) {
         node.Write("outside", "keep me");
         fs::create_symlink(node.PathOf("outside"), node.PathOf(leftover + "/EXITINFO.BBS"));
       },
       true},
      {"a stuck call still holds its lock", CallDirName(1, kNoProcess),
       [](const TempDir& node, const std::string& leftover, int& held) {
         const std::string lock = node.Write(leftover + "/" + kCallLockName, "");
         held = open(lock.c_str(), O_RDWR | O_CLOEXEC);
         struct flock whole {};
         whole.l_type = F_WRLCK;
         whole.l_whence = SEEK_SET;
         ASSERT_EQ(fcntl(held, F_OFD_SETLK, &whole), 0);
       },
       false},
      {"a living bridge is still making it", CallDirName(1, getppid()),
       [](const TempDir& node, const std::string& leftover, int&) { node.MakeDirectory(leftover); },
       false},
      {"an earlier version's directory", "pelnix-bridge-1", withLock, false},
      {"another user's", CallDirName(1, kNoProcess),
       [](const TempDir& node, const std::string& leftover, int&) {
         node.MakeDirectory(leftover);
         if (chown(node.PathOf(leftover).c_str(), geteuid() == 0 ? 65534 : 0, -1) != 0) {
           GTEST_SKIP() << "only root can give a directory to another user";
         }
       },
       false},
      {"a symlink in a call directory's place", CallDirName(1, kNoProcess),
       [](const TempDir& node, const std::string& leftover, int&) {
         node.Write("elsewhere/EXITINFO.BBS", "keep me");
         fs::remove(node.PathOf(leftover));
         fs::create_directory_symlink(node.PathOf("elsewhere"), node.PathOf(leftover));
       },
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    int held = -1;
    node.MakeDirectory(c.leftover);
    c.prepare(node, c.leftover, held);
    if (::testing::Test::IsSkipped()) return;
    const HostFiles files = PrepareHostFiles(node.Prefix(), 1, getpid(), 2400, "", "");
    ASSERT_FALSE(files.failure.Failed()) << files.failure.message;
    EXPECT_EQ(node.Exists(c.leftover), !c.removed);
    EXPECT_TRUE(node.Exists(CallDirName(1, getpid()) + "/EXITINFO.BBS"));
    if (node.Exists("outside")) {
      EXPECT_EQ(node.Read("outside"), "keep me");
    }
    if (node.Exists("elsewhere")) {
      EXPECT_EQ(node.Read("elsewhere/EXITINFO.BBS"), "keep me");
    }
    close(files.lockFd);
    if (held >= 0) close(held);
  }
}

TEST(HostFiles, UsesTheSysopsOwnFilesInstead) {
  TempDir node;
  const std::string name = CallDirName(1, getpid());
  const HostFiles both = PrepareHostFiles(node.Prefix(), 1, getpid(), 2400, "/bbs/", "/bbs/node1/");
  ASSERT_FALSE(both.failure.Failed());
  EXPECT_EQ(both.raDir, "/bbs/");
  EXPECT_EQ(both.exitInfoDir, "/bbs/node1/");
  EXPECT_EQ(both.lockFd, -1);
  EXPECT_TRUE(fs::is_empty(node.Path())) << "nothing to write, no directory";

  const HostFiles config = PrepareHostFiles(node.Prefix(), 1, getpid(), 2400, "/bbs/", "");
  ASSERT_FALSE(config.failure.Failed());
  EXPECT_EQ(config.raDir, "/bbs/");
  EXPECT_EQ(config.exitInfoDir, node.Prefix() + name + "/");
  EXPECT_FALSE(node.Exists(name + "/CONFIG.RA"));
  EXPECT_EQ(node.Read(name + "/EXITINFO.BBS"), ExitInfoRecord(2400));
  close(config.lockFd);
}

// In the place of this call's own directory, which only a process of the
// same number can have left.
TEST(HostFiles, RefusesWhatStandsInTheDirectorysPlace) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir& node);
    std::string message;
  };
  static const std::string own = CallDirName(1, getpid());
  const Case kCases[] = {
      {"a symlink to a directory",
       [](const TempDir& node) {
         node.MakeDirectory("other");
         fs::create_directory_symlink(node.PathOf("other"), node.PathOf(own));
       },
       "is a symlink or no directory: refused"},
      {"a dangling symlink",
       [](const TempDir& node) { fs::create_symlink(node.PathOf("nowhere"), node.PathOf(own)); },
       "is a symlink or no directory: refused"},
      {"a file", [](const TempDir& node) { node.Write(own, "x"); },
       "is a symlink or no directory: refused"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    c.prepare(node);
    const HostFiles files = PrepareHostFiles(node.Prefix(), 1, getpid(), 2400, "", "");
    EXPECT_EQ(files.failure.code, ExitCode::kHostFiles);
    EXPECT_EQ(files.lockFd, -1);
    EXPECT_NE(files.failure.message.find(c.message), std::string::npos) << files.failure.message;
    EXPECT_FALSE(node.Exists("other/EXITINFO.BBS"));
    EXPECT_FALSE(node.Exists("nowhere"));
  }
}

// A call directory another user made (a trial run as root) is neither used
// nor removable by this one: the refusal says whose it is and what to do.
TEST(HostFiles, RefusesAnotherUsersDirectoryAndSaysHowToRemoveIt) {
  TempDir node;
  const std::string own = CallDirName(1, getpid());
  node.MakeDirectory(own);
  const uid_t other = geteuid() == 0 ? 65534 : 0;
  if (chown(node.PathOf(own).c_str(), other, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "only root can give a directory to another user";
  }
  const HostFiles files = PrepareHostFiles(node.Prefix(), 1, getpid(), 2400, "", "");
  EXPECT_EQ(files.failure.code, ExitCode::kHostFiles);
  const std::string& message = files.failure.message;
  EXPECT_TRUE(message.starts_with(node.PathOf(own) + "/ belongs to user " + std::to_string(other)))
      << message;
  EXPECT_NE(message.find("rm -r " + node.PathOf(own) + ")"), std::string::npos) << message;
  EXPECT_FALSE(node.Exists(own + "/EXITINFO.BBS"));
}

// A path the door would read otherwise is refused as the command line's
// paths are, before anything is made; a missing directory is no such path.
TEST(HostFiles, RefusesPathsTheDoorCannotTake) {
  struct Case {
    const char* name;
    std::string dir;  // inside the test's directory
    ExitCode exitCode;
    std::string message;
  };
  const Case kCases[] = {
      {"too long", std::string(40, 'n') + "/", ExitCode::kUsage, "longer than 79 characters"},
      {"a backslash", "back\\slash/", ExitCode::kUsage, "which the door reads as a /"},
      {"a blank", "node 1/", ExitCode::kUsage, "a blank or a control character"},
      {"missing", "gone/", ExitCode::kHostFiles, "cannot open the drop file's directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    if (c.exitCode == ExitCode::kUsage) node.MakeDirectory(c.dir);
    const HostFiles files = PrepareHostFiles(node.PathOf(c.dir), 1, getpid(), 2400, "", "");
    EXPECT_EQ(files.failure.code, c.exitCode);
    EXPECT_NE(files.failure.message.find(c.message), std::string::npos) << files.failure.message;
    if (c.exitCode == ExitCode::kUsage) {
      EXPECT_TRUE(fs::is_empty(node.PathOf(c.dir))) << "nothing made";
    }
  }
}

}  // namespace
}  // namespace bridge
