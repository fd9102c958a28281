// Tests of the locked rewrite on real files in a temporary directory: the
// new bytes in place with the old owner, group, mode and attributes; the
// file as it was and no new file left after every failure (an edit that
// refuses, a full disk, a lock that cannot be had, a file with two names)
// and after a signal before the rename, the rewrite done after one that
// came later; the new files a killed rewrite left, removed; the wait for a
// door that holds the lock; and a file replaced or removed by someone else
// while the rewrite waited for its lock.
#include "moderate/file_rewrite.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/whole_file.h"
#include "moderate/interruption.h"
#include "platform/files/posix_files.h"
#include "platform/seam/forwarding_files.h"
#include "testing/extended_attributes.h"
#include "testing/temp_dir.h"

namespace moderate {

namespace {

namespace fs = std::filesystem;

// Drops every entry "spam\r\n" from what it is given.
Failure DropSpam(std::string_view bytes, std::string& rewritten) {
  rewritten.assign(bytes);
  for (std::size_t at; (at = rewritten.find("spam\r\n")) != std::string::npos;) {
    rewritten.erase(at, 6);
  }
  return {};
}

// The POSIX files with a hook run just before the first lock is taken, a
// lock that can be refused, a disk that can be full (writes store at most
// `room` more bytes, then answer 101), and hooks on every write and sync.
class TestFiles : public platform::ForwardingFiles {
 public:
  TestFiles() : ForwardingFiles(platform::PosixFiles()) {}
  uint16_t Lock(platform::FileHandle h) override {
    if (beforeLock) std::exchange(beforeLock, nullptr)();
    return lockCode != 0 ? lockCode : ForwardingFiles::Lock(h);
  }
  platform::IoResult Write(platform::FileHandle h, const uint8_t* bytes,
                           std::size_t size) override {
    if (onWrite) onWrite();
    if (!room) return ForwardingFiles::Write(h, bytes, size);
    platform::IoResult r = ForwardingFiles::Write(h, bytes, std::min<std::size_t>(size, *room));
    *room -= r.count;
    if (r.code == 0 && r.count < size) r.code = 101;
    return r;
  }

  uint16_t Sync(platform::FileHandle h) override {
    if (onSync) onSync(++syncs);
    return ForwardingFiles::Sync(h);
  }

  std::function<void()> beforeLock;
  std::function<void()> onWrite;
  std::function<void(int)> onSync;  // given the count: 1 the new file, 2 the directory
  int syncs = 0;
  uint16_t lockCode = 0;
  std::optional<std::size_t> room;
};

using WholeEdit = std::function<Failure(std::string_view bytes, std::string& rewritten)>;

class FileRewriteTest : public ::testing::Test {
 public:
  // The rewrite with an edit of the whole file in memory, which the check
  // and the write both run.
  Failure Rewrite(const WholeEdit& whole = DropSpam) {
    FileEdit edit;
    edit.check = [&](platform::FileHandle old) {
      std::string bytes, rewritten;
      EXPECT_EQ(ReadToEnd(files_, old, bytes), 0);
      return whole(bytes, rewritten);
    };
    edit.write = [&](platform::FileHandle scan, platform::FileHandle, platform::FileHandle next) {
      std::string bytes, rewritten;
      EXPECT_EQ(ReadToEnd(files_, scan, bytes), 0);
      if (Failure f = whole(bytes, rewritten); f.Failed()) return f;
      platform::IoResult r =
          files_.Write(next, reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size());
      if (r.code != 0)
        return Fail(r.code == 101 ? ExitCode::kDiskFull : ExitCode::kFileFailure, "");
      return Failure{};
    };
    bool replaced = false;
    Failure f = RewriteFile(files_, path_, edit, replaced);
    EXPECT_EQ(replaced, !f.Failed());
    return f;
  }
  ino_t Inode() const {
    struct stat st {};
    stat(path_.c_str(), &st);
    return st.st_ino;
  }
  // Every name in the directory: no new file may be left behind.
  std::string Names() const {
    std::vector<std::string> sorted;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      sorted.push_back(entry.path().filename().string());
    }
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (const std::string& name : sorted) names += (names.empty() ? "" : " ") + name;
    return names;
  }

  platform::TempDir dir_;
  const std::string path_ = dir_.PathOf("pelnix.dat");
  TestFiles files_;
};

TEST_F(FileRewriteTest, PutsTheNewBytesInPlaceWithTheOldOwnerGroupAndMode) {
  dir_.Write("pelnix.dat", "one\r\nspam\r\ntwo\r\n");
  // Root can give the file any owner; anyone else keeps their own.
  const bool root = geteuid() == 0;
  const uid_t owner = root ? 1234 : geteuid();
  const gid_t group = root ? 5678 : getegid();
  const mode_t mode = root ? 02640 : 0604;
  ASSERT_EQ(chown(path_.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(path_.c_str(), mode), 0);
  const ino_t before = Inode();

  Failure f = Rewrite();
  ASSERT_FALSE(f.Failed()) << f.message;
  EXPECT_EQ(dir_.Read("pelnix.dat"), "one\r\ntwo\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, mode);
  EXPECT_NE(st.st_ino, before) << "a new file, renamed over the old one";
  EXPECT_EQ(Names(), "pelnix.dat");
}

// The door's user reads and writes the file through an ACL: the new file
// has it, with the mode it shows, and a user attribute too.
TEST_F(FileRewriteTest, KeepsTheAclAndExtendedAttributes) {
  std::string why;
  if (!platform::KeepsAttributes(dir_.Path(), why)) GTEST_SKIP() << why;
  dir_.Write("pelnix.dat", "one\r\nspam\r\n");
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  using platform::AclBytes;
  ASSERT_TRUE(platform::SetAttribute(path_, "system.posix_acl_access",
                                     AclBytes({{platform::kAclUserObject, 6},
                                               {platform::kAclUser, 6, 1234},
                                               {platform::kAclGroupObject, 0},
                                               {platform::kAclMask, 6},
                                               {platform::kAclOther, 0}})));
  ASSERT_TRUE(platform::SetAttribute(path_, "user.note", "kept"));
  const auto before = platform::AttributesOf(path_);
  const ino_t inode = Inode();
  Failure f = Rewrite();
  ASSERT_FALSE(f.Failed()) << f.message;
  EXPECT_EQ(dir_.Read("pelnix.dat"), "one\r\n");
  EXPECT_NE(Inode(), inode);
  EXPECT_EQ(platform::AttributesOf(path_), before);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u) << "the group bits show the ACL's mask, as before";
}

TEST_F(FileRewriteTest, EveryFailureLeavesTheFileAsItWasAndNoNewFile) {
  struct Case {
    const char* what;
    std::function<void(FileRewriteTest&)> arrange;
    ExitCode code;
  };
  const Case kCases[] = {
      {"the edit refuses", [](FileRewriteTest&) {}, ExitCode::kOutOfRange},
      {"the disk is full", [](FileRewriteTest& t) { t.files_.room = 3; }, ExitCode::kDiskFull},
      {"no lock to be had", [](FileRewriteTest& t) { t.files_.lockCode = 36; },
       ExitCode::kCannotLock},
      {"a second name (hard link)",
       [](FileRewriteTest& t) {
         ASSERT_EQ(link(t.path_.c_str(), t.dir_.PathOf("old.dat").c_str()), 0);
       },
       ExitCode::kCannotKeep},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string before = "one\r\nspam\r\n\x1a tail";
    dir_.Write("pelnix.dat", before);
    files_.lockCode = 0;
    files_.room.reset();
    c.arrange(*this);
    const ino_t inode = Inode();
    Failure f =
        c.code != ExitCode::kOutOfRange ? Rewrite() : Rewrite([](std::string_view, std::string&) {
          return Fail(ExitCode::kOutOfRange, "no entry 9");
        });
    EXPECT_EQ(f.code, c.code) << f.message;
    EXPECT_EQ(dir_.Read("pelnix.dat"), before);
    EXPECT_EQ(Inode(), inode);
    dir_.Remove("old.dat");
    EXPECT_EQ(Names(), "pelnix.dat");
  }
}

// A signal while the new file is written, or once it is written but not
// yet renamed, leaves the file as it was; one after the rename changes
// nothing and the rewrite is done.
TEST_F(FileRewriteTest, ASignalBeforeTheRenameUndoesTheRewriteOneAfterItDoesNot) {
  struct Case {
    const char* what;
    int signal;
    bool onWrite;  // else on that sync
    int sync;
    ExitCode code;
  };
  const Case kCases[] = {
      {"Ctrl-C while the new file is written", SIGINT, true, 0, ExitCode::kInterrupted},
      {"SIGTERM before the rename", SIGTERM, false, 1, ExitCode::kInterrupted},
      {"SIGHUP after the rename", SIGHUP, false, 2, ExitCode::kDone},
  };
  InterruptionCatcher catcher;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string before = "one\r\nspam\r\n";
    dir_.Write("pelnix.dat", before);
    files_.syncs = 0;
    files_.onWrite = nullptr;
    files_.onSync = nullptr;
    if (c.onWrite) {
      files_.onWrite = [&c] { raise(c.signal); };
    } else {
      files_.onSync = [&c](int n) {
        if (n == c.sync) raise(c.signal);
      };
    }
    bool replaced = false;
    FileEdit edit;
    edit.check = [](platform::FileHandle) { return Failure{}; };
    edit.write = [this](platform::FileHandle, platform::FileHandle, platform::FileHandle next) {
      files_.Write(next, reinterpret_cast<const uint8_t*>("one\r\n"), 5);
      return Failure{};
    };
    Failure f = RewriteFile(files_, path_, edit, replaced);
    EXPECT_EQ(f.code, c.code) << f.message;
    EXPECT_EQ(replaced, c.code == ExitCode::kDone);
    EXPECT_EQ(dir_.Read("pelnix.dat"), c.code == ExitCode::kDone ? "one\r\n" : before);
    EXPECT_EQ(Names(), "pelnix.dat");
  }
  files_.onWrite = nullptr;
  files_.onSync = nullptr;
}

// What a killed rewrite left beside the file goes with the next rewrite:
// ordinary files of the tool's name pattern, and nothing else.
TEST_F(FileRewriteTest, RemovesTheNewFilesAKilledRewriteLeft) {
  dir_.Write("pelnix.dat", "one\r\nspam\r\n");
  dir_.Write(".pelnix.dat.Ab3xY9", std::string(4096, 'x'));
  dir_.Write("elsewhere/.pelnix.dat.Qq1Qq1", "not beside it");
  dir_.Write("target", "a link's target");
  fs::create_symlink(dir_.PathOf("target"), dir_.PathOf(".pelnix.dat.Zz9Zz9"));
  for (const char* kept : {".pelnix.dat.abc", ".pelnix.dat.pelnix-new.123", ".other.dat.Ab3xY9",
                           ".pelnix.dat.Ab3-Y9"}) {
    dir_.Write(kept, "someone's");
  }
  Failure f = Rewrite();
  ASSERT_FALSE(f.Failed()) << f.message;
  EXPECT_EQ(Names(),
            ".other.dat.Ab3xY9 .pelnix.dat.Ab3-Y9 .pelnix.dat.Zz9Zz9 .pelnix.dat.abc "
            ".pelnix.dat.pelnix-new.123 elsewhere pelnix.dat target");
  EXPECT_EQ(dir_.Read("target"), "a link's target");
  EXPECT_TRUE(dir_.Exists("elsewhere/.pelnix.dat.Qq1Qq1"));
}

// A door holds the lock for its save: the rewrite waits for it, and what it
// reads holds the door's entry.
TEST_F(FileRewriteTest, WaitsForADoorsLockAndKeepsItsEntry) {
  dir_.Write("pelnix.dat", "one\r\nspam\r\n");
  int door = open(path_.c_str(), O_RDWR | O_APPEND);
  ASSERT_GE(door, 0);
  ASSERT_EQ(platform::PosixFiles().Lock(door), 0);
  std::promise<void> locking;
  files_.beforeLock = [&locking] { locking.set_value(); };
  std::string seen;
  std::future<Failure> rewrite = std::async(std::launch::async, [&] {
    return Rewrite([&seen](std::string_view bytes, std::string& rewritten) {
      seen.assign(bytes);
      return DropSpam(bytes, rewritten);
    });
  });
  locking.get_future().wait();
  ASSERT_EQ(write(door, "door\r\n", 6), 6);
  ASSERT_EQ(platform::PosixFiles().Unlock(door), 0);
  Failure f = rewrite.get();
  close(door);
  ASSERT_FALSE(f.Failed()) << f.message;
  EXPECT_EQ(seen, "one\r\nspam\r\ndoor\r\n");
  EXPECT_EQ(dir_.Read("pelnix.dat"), "one\r\ndoor\r\n");
}

// Another rewrite put a new file in place while this one waited for the
// lock on the old: this one goes on with the new file.
TEST_F(FileRewriteTest, GoesOnWithTheFileThatReplacedTheOneItWaitedFor) {
  dir_.Write("pelnix.dat", "old\r\nspam\r\n");
  files_.beforeLock = [this] {
    dir_.Write("new.dat", "new\r\nspam\r\n");
    fs::rename(dir_.PathOf("new.dat"), path_);
  };
  Failure f = Rewrite();
  ASSERT_FALSE(f.Failed()) << f.message;
  EXPECT_EQ(dir_.Read("pelnix.dat"), "new\r\n");
  EXPECT_EQ(Names(), "pelnix.dat");
}

TEST_F(FileRewriteTest, AFileRemovedMeanwhileIsNotMadeAgain) {
  dir_.Write("pelnix.dat", "old\r\nspam\r\n");
  files_.beforeLock = [this] { dir_.Remove("pelnix.dat"); };
  Failure f = Rewrite();
  EXPECT_EQ(f.code, ExitCode::kNotFound) << f.message;
  EXPECT_EQ(Names(), "");
}

}  // namespace

}  // namespace moderate
