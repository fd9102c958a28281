// Whole-file replacement through the POSIX files (kReplace, Replace): the
// old file stays whole until the new one is renamed over it, with its owner,
// group and mode; a link's target is replaced beside it; where a rename
// cannot serve the file is written in place; refusals are those of a
// created file; and no new file outlives its run, even a killed one's once
// the next run comes. Everything runs in a temporary directory.
#include "platform/files/posix_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/files/posix_files.h"
#include "platform/posix/restore_hooks.h"
#include "testing/extended_attributes.h"
#include "testing/forked_child.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PosixReplacementTest : public ::testing::Test {
 protected:
  // The names in the directory (or one below it) that begin with a dot: the
  // new files of replacements.
  std::vector<std::string> NewFiles(const std::string& sub = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.PathOf(sub))) {
      std::string name = entry.path().filename();
      if (name.starts_with(".")) names.push_back(name);
    }
    return names;
  }
  std::string NewFileOf(const std::string& base, long pid) const {
    return "." + base + ".pelnix-new." + std::to_string(pid);
  }
  static ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  void Write(FileHandle h, const std::string& text) {
    IoResult r = files.Write(h, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.count, text.size());
  }

  TempDir dir;
  Files& files = PosixFiles();
};

TEST_F(PosixReplacementTest, OldFileStaysWholeUntilTheNewOneTakesItsPlace) {
  dir.Write("news.ans", "the old display");
  ASSERT_EQ(chmod(dir.PathOf("news.ans").c_str(), 0640), 0);
  const ino_t before = Inode(dir.PathOf("news.ans"));
  OpenResult r = files.Open(dir.PathOf("NEWS.ANS"), OpenMode::kReplace);
  ASSERT_EQ(r.code, 0);
  Write(r.handle, "the new one");
  EXPECT_EQ(dir.Read("news.ans"), "the old display");
  EXPECT_EQ(NewFiles(), std::vector<std::string>{NewFileOf("news.ans", getpid())});

  EXPECT_EQ(files.Replace(r.handle), 0);
  EXPECT_EQ(dir.Read("news.ans"), "the new one");
  EXPECT_NE(Inode(dir.PathOf("news.ans")), before);
  struct stat st;
  ASSERT_EQ(stat(dir.PathOf("news.ans").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

TEST_F(PosixReplacementTest, ClosedWithoutReplaceTheOldFileStays) {
  struct Case {
    const char* what;
    bool exists;
  } const kCases[] = {{"an old file", true}, {"no file before", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Remove("news.ans");
    if (c.exists) dir.Write("news.ans", "old");
    OpenResult r = files.Open(dir.PathOf("news.ans"), OpenMode::kReplace);
    ASSERT_EQ(r.code, 0);
    Write(r.handle, "half of the new");
    EXPECT_EQ(files.Close(r.handle), 0);
    EXPECT_EQ(dir.Exists("news.ans"), c.exists);
    if (c.exists) {
      EXPECT_EQ(dir.Read("news.ans"), "old");
    }
    EXPECT_EQ(NewFiles(), std::vector<std::string>{});
  }
}

TEST_F(PosixReplacementTest, ALinkKeepsLeadingToTheReplacedTarget) {
  dir.Write("art/news.ans", "old");
  fs::create_symlink(dir.PathOf("art/news.ans"), dir.PathOf("shown.ans"));
  OpenResult r = files.Open(dir.PathOf("shown.ans"), OpenMode::kReplace);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(NewFiles("art"), std::vector<std::string>{NewFileOf("news.ans", getpid())});
  Write(r.handle, "new");
  EXPECT_EQ(files.Replace(r.handle), 0);
  EXPECT_TRUE(fs::is_symlink(dir.PathOf("shown.ans")));
  EXPECT_EQ(dir.Read("art/news.ans"), "new");
  EXPECT_EQ(NewFiles("art"), std::vector<std::string>{});
}

// A device, a file with a second name and a link that leads nowhere are
// written in place as a created file is; nothing new is made beside them.
TEST_F(PosixReplacementTest, WrittenInPlaceWhereARenameCannotServe) {
  dir.Write("news.ans", "old");
  fs::create_hard_link(dir.PathOf("news.ans"), dir.PathOf("board.ans"));
  fs::create_symlink(dir.PathOf("target.ans"), dir.PathOf("dangling.ans"));
  struct Case {
    const char* what;
    std::string name;
    std::string readBack;  // where the text is found afterwards; "" for none
  } const kCases[] = {
      {"a second name", dir.PathOf("news.ans"), dir.PathOf("board.ans")},
      {"a device", "/dev/null", ""},
      {"a link that leads nowhere", dir.PathOf("dangling.ans"), dir.PathOf("target.ans")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const ino_t before = Inode(c.readBack);
    OpenResult r = files.Open(c.name, OpenMode::kReplace);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(NewFiles(), std::vector<std::string>{});
    Write(r.handle, "new");
    EXPECT_EQ(files.Replace(r.handle), 0);
    if (c.readBack.empty()) continue;
    std::string back = c.readBack.substr(dir.Prefix().size());
    EXPECT_EQ(dir.Read(back), "new");
    if (before != 0) {
      EXPECT_EQ(Inode(c.readBack), before);
    }
  }
}

// As a user who may not write the directory, nor give a new file another
// user's owner: a writable file is then written in place, and a file or a
// name this user could not write at all is refused as a created one is.
// Root runs it as the user nobody, in a child process.
TEST_F(PosixReplacementTest, WrittenInPlaceWhereThisUserCannotReplace) {
  const bool root = geteuid() == 0;
  dir.Write("locked/news.ans", "old");
  dir.Write("locked/protected.ans", "kept");
  dir.Write("open/others.ans", "old");
  ASSERT_EQ(chmod(dir.PathOf("locked/news.ans").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.PathOf("locked/protected.ans").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.PathOf("open/others.ans").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.PathOf("locked").c_str(), 0555), 0);
  ASSERT_EQ(chmod(dir.PathOf("open").c_str(), 0777), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const ino_t lockedBefore = Inode(dir.PathOf("locked/news.ans"));
  const ino_t othersBefore = Inode(dir.PathOf("open/others.ans"));
  const std::string prefix = dir.Prefix();

  // Each answer in the child: the open's code, then what Replace gave.
  ChildEnd end = RunInChild([&] {
    if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    Files& posix = PosixFiles();
    int failures = 0;
    auto replaced = [&](const std::string& name) {
      OpenResult r = posix.Open(prefix + name, OpenMode::kReplace);
      if (r.code != 0) return false;
      posix.Write(r.handle, reinterpret_cast<const uint8_t*>("new"), 3);
      return posix.Replace(r.handle) == 0;
    };
    if (!replaced("locked/news.ans")) failures |= 1;
    if (root && !replaced("open/others.ans")) failures |= 2;
    for (OpenMode mode : {OpenMode::kReplace, OpenMode::kCreate}) {
      if (posix.Open(prefix + "locked/protected.ans", mode).code != 5) failures |= 4;
      if (posix.Open(prefix + "locked/absent.ans", mode).code != 5) failures |= 8;
      if (posix.Open(prefix + "nowhere/news.ans", mode).code != 3) failures |= 16;
    }
    _exit(failures);
  });
  chmod(dir.PathOf("locked").c_str(), 0755);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(dir.Read("locked/news.ans"), "new");
  EXPECT_EQ(Inode(dir.PathOf("locked/news.ans")), lockedBefore);
  if (root) {
    EXPECT_EQ(dir.Read("open/others.ans"), "new");
    EXPECT_EQ(Inode(dir.PathOf("open/others.ans")), othersBefore);
  }
  EXPECT_EQ(dir.Read("locked/protected.ans"), "kept");
  EXPECT_FALSE(dir.Exists("locked/absent.ans"));
  EXPECT_EQ(NewFiles("locked"), std::vector<std::string>{});
  EXPECT_EQ(NewFiles("open"), std::vector<std::string>{});
}

// Root can give the new file any owner, so the old file's is kept.
TEST_F(PosixReplacementTest, OwnerAndGroupAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
  dir.Write("news.ans", "old");
  ASSERT_EQ(chown(dir.PathOf("news.ans").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(dir.PathOf("news.ans").c_str(), 02664), 0);
  OpenResult r = files.Open(dir.PathOf("news.ans"), OpenMode::kReplace);
  ASSERT_EQ(r.code, 0);
  Write(r.handle, "new");
  EXPECT_EQ(files.Replace(r.handle), 0);
  struct stat st;
  ASSERT_EQ(stat(dir.PathOf("news.ans").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 02664u);
  EXPECT_EQ(dir.Read("news.ans"), "new");
}

// The new file has the old one's extended attributes and ACL, and no ACL
// that the directory's default would give it; the mode stays as the ACL
// shows it.
TEST_F(PosixReplacementTest, ExtendedAttributesAndTheAclAreKept) {
  std::string why;
  if (!KeepsAttributes(dir.Path(), why)) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> arrange;
    mode_t mode;
  };
  const Case kCases[] = {
      {"a user attribute",
       [](const std::string& path) { ASSERT_TRUE(SetAttribute(path, "user.note", "kept")); }, 0644},
      {"mode 600 with another user's read access",
       [](const std::string& path) {
         ASSERT_EQ(chmod(path.c_str(), 0600), 0);
         ASSERT_TRUE(SetAttribute(path, "system.posix_acl_access",
                                  AclBytes({{kAclUserObject, 6},
                                            {kAclUser, 4, 1234},
                                            {kAclGroupObject, 0},
                                            {kAclMask, 4},
                                            {kAclOther, 0}})));
       },
       0640},
      {"no ACL where the directory's default has one",
       [](const std::string& path) {
         const std::string directory = path.substr(0, path.rfind('/'));
         ASSERT_TRUE(SetAttribute(directory, "system.posix_acl_default",
                                  AclBytes({{kAclUserObject, 6},
                                            {kAclUser, 6, 1234},
                                            {kAclGroupObject, 6},
                                            {kAclMask, 6},
                                            {kAclOther, 6}})));
       },
       0644},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string sub = "case" + std::to_string(++n);
    dir.Write(sub + "/news.ans", "old");
    const std::string path = dir.PathOf(sub + "/news.ans");
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    c.arrange(path);
    const std::map<std::string, std::string> before = AttributesOf(path);
    const ino_t inode = Inode(path);
    OpenResult r = files.Open(path, OpenMode::kReplace);
    ASSERT_EQ(r.code, 0);
    Write(r.handle, "new");
    EXPECT_EQ(files.Replace(r.handle), 0);
    EXPECT_EQ(dir.Read(sub + "/news.ans"), "new");
    EXPECT_NE(Inode(path), inode) << "replaced, not written in place";
    EXPECT_EQ(AttributesOf(path), before);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
  }
}

// An attribute this user may not give a new file (a file capability, which
// needs a privilege to set) makes the file written in place, where it keeps
// what it has. Root sets it and runs the replacement as the user nobody.
TEST_F(PosixReplacementTest, WrittenInPlaceWhereAnAttributeCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file a capability";
  dir.Write("open/news.ans", "old");
  const std::string path = dir.PathOf("open/news.ans");
  // Version 2 of a file capability: the binding of low ports, permitted.
  const std::string capability(
      "\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00",
      20);
  // After the chown, which takes a capability away.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  if (!SetAttribute(path, "security.capability", capability)) {
    GTEST_SKIP() << "cannot give a file a capability here: " << std::strerror(errno);
  }
  ASSERT_EQ(chown(dir.PathOf("open").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const ino_t inode = Inode(path);
  ChildEnd end = RunInChild([&] {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    OpenResult r = PosixFiles().Open(path, OpenMode::kReplace);
    if (r.code != 0) _exit(1);
    PosixFiles().Write(r.handle, reinterpret_cast<const uint8_t*>("new"), 3);
    _exit(PosixFiles().Replace(r.handle) == 0 ? 0 : 2);
  });
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(dir.Read("open/news.ans"), "new");
  EXPECT_EQ(Inode(path), inode) << "written in place";
  EXPECT_EQ(NewFiles("open"), std::vector<std::string>{});
}

// The next run removes what a killed run left: the new files of this name
// whose process is gone, and only those.
TEST_F(PosixReplacementTest, StaleNewFilesOfGoneRunsAreRemoved) {
  pid_t gone = ForkChild([] {});
  ASSERT_TRUE(WaitForChild(gone, kWaitWithoutLimit).ended);
  const pid_t alive = getppid();
  dir.Write("news.ans", "old");
  const std::vector<std::string> kept = {NewFileOf("news.ans", alive), NewFileOf("other.ans", gone),
                                         ".news.ans.pelnix-new.x1", ".news.ans.pelnix-new."};
  for (const std::string& name : kept) dir.Write(name, "someone's");
  dir.Write(NewFileOf("news.ans", gone), "stale");

  OpenResult r = files.Open(dir.PathOf("news.ans"), OpenMode::kReplace);
  ASSERT_EQ(r.code, 0);
  EXPECT_FALSE(dir.Exists(NewFileOf("news.ans", gone)));
  for (const std::string& name : kept) EXPECT_TRUE(dir.Exists(name)) << name;
  EXPECT_EQ(files.Replace(r.handle), 0);
  EXPECT_EQ(dir.Read("news.ans"), "");
}

// However the run ends, its restore hooks remove the new file that was not
// put in place, and the old file stays.
TEST_F(PosixReplacementTest, TheEndOfTheRunRemovesTheNewFile) {
  dir.Write("news.ans", "old");
  const std::string name = dir.PathOf("news.ans");
  ChildEnd end = RunInChild([&] {
    OpenResult r = PosixFiles().Open(name, OpenMode::kReplace);
    if (r.code != 0) _exit(1);
    PosixFiles().Write(r.handle, reinterpret_cast<const uint8_t*>("new"), 3);
    RunRestoreHooks();
    _exit(0);
  });
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(dir.Read("news.ans"), "old");
  EXPECT_EQ(NewFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
