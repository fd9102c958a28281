// The call's host files in the bridge's private directory: their sizes and
// speed word, the directory's mode, a rewrite at every call that leaves
// nothing else behind, the sysop's own files used instead, and everything in
// the directory's place that is refused rather than followed.
#include "bridge/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

TEST(HostFiles, WritesBothIntoAPrivateDirectoryPerNode) {
  TempDir node;
  const HostFiles files = PrepareHostFiles(node.Prefix(), 7, 2400, "", "");
  ASSERT_FALSE(files.failure) << files.failure.message;
  EXPECT_EQ(files.raDir, node.Prefix() + "pelnix-bridge-7/");
  EXPECT_EQ(files.exitInfoDir, files.raDir);
  EXPECT_EQ(ModeOf(files.raDir), 0700u);
  EXPECT_EQ(node.Read("pelnix-bridge-7/CONFIG.RA"), ConfigRecord());
  EXPECT_EQ(node.Read("pelnix-bridge-7/EXITINFO.BBS"), ExitInfoRecord(2400));
  EXPECT_EQ(EntriesIn(files.raDir), 2u);
}

TEST(HostFiles, RewritesThemAtEveryCall) {
  TempDir node;
  ASSERT_FALSE(PrepareHostFiles(node.Prefix(), 1, 2400, "", "").failure);
  node.Write("pelnix-bridge-1/EXITINFO.BBS", "short");
  chmod(node.PathOf("pelnix-bridge-1").c_str(), 0755);
  const HostFiles files = PrepareHostFiles(node.Prefix(), 1, 0, "", "");
  ASSERT_FALSE(files.failure) << files.failure.message;
  EXPECT_EQ(node.Read("pelnix-bridge-1/EXITINFO.BBS"), ExitInfoRecord(0));
  EXPECT_EQ(ModeOf(files.raDir), 0700u) << "made private again";
  EXPECT_EQ(EntriesIn(files.raDir), 2u) << "no temporary file left";
  EXPECT_EQ(EntriesIn(node.Path()), 1u) << "one directory per node, whatever the calls";
}

TEST(HostFiles, AFileLinkedInsideIsReplacedNotFollowed) {
  TempDir node;
  ASSERT_FALSE(PrepareHostFiles(node.Prefix(), 1, 2400, "", "").failure);
  const std::string target = node.Write("elsewhere", "keep me");
  node.Remove("pelnix-bridge-1/EXITINFO.BBS");
  fs::create_symlink(target, node.PathOf("pelnix-bridge-1/EXITINFO.BBS"));
  fs::create_symlink(target, node.PathOf("pelnix-bridge-1/CONFIG.RA.new"));
  ASSERT_FALSE(PrepareHostFiles(node.Prefix(), 1, 2400, "", "").failure);
  EXPECT_EQ(node.Read("elsewhere"), "keep me");
  EXPECT_FALSE(fs::is_symlink(node.PathOf("pelnix-bridge-1/EXITINFO.BBS")));
  EXPECT_EQ(node.Read("pelnix-bridge-1/EXITINFO.BBS"), ExitInfoRecord(2400));
}

TEST(HostFiles, UsesTheSysopsOwnFilesInstead) {
  TempDir node;
  const HostFiles both = PrepareHostFiles(node.Prefix(), 1, 2400, "/bbs/", "/bbs/node1/");
  ASSERT_FALSE(both.failure);
  EXPECT_EQ(both.raDir, "/bbs/");
  EXPECT_EQ(both.exitInfoDir, "/bbs/node1/");
  EXPECT_FALSE(node.Exists("pelnix-bridge-1")) << "nothing to write, no directory";

  const HostFiles config = PrepareHostFiles(node.Prefix(), 1, 2400, "/bbs/", "");
  ASSERT_FALSE(config.failure);
  EXPECT_EQ(config.raDir, "/bbs/");
  EXPECT_EQ(config.exitInfoDir, node.Prefix() + "pelnix-bridge-1/");
  EXPECT_FALSE(node.Exists("pelnix-bridge-1/CONFIG.RA"));
  EXPECT_EQ(node.Read("pelnix-bridge-1/EXITINFO.BBS"), ExitInfoRecord(2400));
}

TEST(HostFiles, RefusesWhatStandsInTheDirectorysPlace) {
  struct Case {
    const char* name;
    void (*prepare)(const TempDir& node);
    std::string message;
  };
  const Case kCases[] = {
      {"a symlink to a directory",
       [](const TempDir& node) {
         node.MakeDirectory("other");
         fs::create_directory_symlink(node.PathOf("other"), node.PathOf("pelnix-bridge-1"));
       },
       "is a symlink or no directory: refused"},
      {"a dangling symlink",
       [](const TempDir& node) {
         fs::create_symlink(node.PathOf("nowhere"), node.PathOf("pelnix-bridge-1"));
       },
       "is a symlink or no directory: refused"},
      {"a file", [](const TempDir& node) { node.Write("pelnix-bridge-1", "x"); },
       "is a symlink or no directory: refused"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir node;
    c.prepare(node);
    const HostFiles files = PrepareHostFiles(node.Prefix(), 1, 2400, "", "");
    EXPECT_EQ(files.failure.exitCode, kExitHostFiles);
    EXPECT_NE(files.failure.message.find(c.message), std::string::npos) << files.failure.message;
    EXPECT_FALSE(node.Exists("other/EXITINFO.BBS"));
    EXPECT_FALSE(node.Exists("nowhere"));
  }
}

TEST(HostFiles, RefusesAnotherUsersDirectory) {
  TempDir node;
  node.MakeDirectory("pelnix-bridge-1");
  const uid_t other = geteuid() == 0 ? 65534 : 0;
  if (chown(node.PathOf("pelnix-bridge-1").c_str(), other, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "only root can give a directory to another user";
  }
  const HostFiles files = PrepareHostFiles(node.Prefix(), 1, 2400, "", "");
  EXPECT_EQ(files.failure.exitCode, kExitHostFiles);
  EXPECT_NE(files.failure.message.find("belongs to user 65534"), std::string::npos)
      << files.failure.message;
  EXPECT_FALSE(node.Exists("pelnix-bridge-1/EXITINFO.BBS"));
}

TEST(HostFiles, RefusesPathsTheDoorCannotTake) {
  // A path the door could not take is a bad command line (64), like the
  // sysop's own directories; a directory that is not there is the host
  // files' failure (70).
  struct Case {
    const char* name;
    std::string dropDir;
    bool made;
    int exitCode;
    const char* says;
  };
  TempDir node;
  const Case kCases[] = {
      {"too long", node.Prefix() + std::string(50, 'n') + "/", true, kExitUsage,
       "longer than 79 characters"},
      {"a blank in it", node.Prefix() + "node 1/", true, kExitUsage, "holds a blank"},
      {"not there", node.Prefix() + "gone/", false, kExitHostFiles,
       "cannot open the drop file's directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.made) fs::create_directories(c.dropDir);
    const HostFiles files = PrepareHostFiles(c.dropDir, 1, 2400, "", "");
    EXPECT_EQ(files.failure.exitCode, c.exitCode);
    EXPECT_NE(files.failure.message.find(c.says), std::string::npos) << files.failure.message;
    if (c.made) {
      EXPECT_TRUE(fs::is_empty(c.dropDir)) << "nothing made";
    }
  }
}

}  // namespace
}  // namespace bridge
