// The POSIX files: DOS names over host paths, the errno-to-DOS-code map as
// the files report it, writes that stop short, the character-device test,
// locks and the close-on-exec flag. Everything runs in a temporary directory.
#include "platform/files/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codec/dos_error.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  // The whole content of an opened file, or the failure's code as text.
  std::string ReadThrough(const std::string& dosName) {
    OpenResult r = files.Open(dosName, OpenMode::kReadOnly);
    if (r.code != 0) return "code " + std::to_string(r.code);
    std::string content;
    uint8_t buffer[64];
    for (IoResult io; (io = files.Read(r.handle, buffer, sizeof buffer)).count > 0;) {
      content.append(reinterpret_cast<char*>(buffer), io.count);
    }
    files.Close(r.handle);
    return content;
  }

  TempDir dir;
  Files& files = PosixFiles();
};

TEST_F(PosixFilesTest, DosNamesFindHostFiles) {
  dir.Write("Door/Pelnix.SET", "settings");
  dir.Write("lower.dat", "lower");
  dir.Write("Two/Same", "upper first");
  dir.Write("Two/same", "lower second");
  std::string tail = dir.PathOf("");
  struct Case {
    std::string name;
    std::string content;
  } const kCases[] = {
      {dir.PathOf("lower.dat"), "lower"},
      {dir.PathOf("LOWER.DAT"), "lower"},
      {dir.PathOf("Lower.Dat"), "lower"},
      {dir.PathOf("door/pelnix.set"), "settings"},
      {dir.PathOf("DOOR\\PELNIX.SET"), "settings"},
      {dir.Path() + "\\Door\\pelnix.set", "settings"},
      {dir.PathOf("door/\\pelnix.set"), "settings"},
      {dir.PathOf("door//PELNIX.set"), "settings"},
      {dir.PathOf("door/./pelnix.set"), "settings"},
      {dir.PathOf("door/../lower.dat"), "lower"},
      // An exact name wins; otherwise the smallest of the matching names.
      {dir.PathOf("Two/same"), "lower second"},
      {dir.PathOf("two/SAME"), "upper first"},
      {dir.PathOf("lower.dat") + std::string("\0trailing", 9), "lower"},
      {dir.PathOf("lower.da") + "t" + std::string(120, 'x'), "code 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadThrough(c.name), c.content);
  }
}

TEST_F(PosixFilesTest, OnlyTheFirst79CharactersCount) {
  std::string prefix = dir.PathOf("");
  std::string name = std::string(79 - prefix.size(), 'q');
  dir.Write(name, "cut");
  EXPECT_EQ(ReadThrough(prefix + name + "beyond the cut"), "cut");
  EXPECT_EQ(ReadThrough(prefix + name.substr(1)), "code 2");
}

TEST_F(PosixFilesTest, RelativeNamesStartInTheWorkingDirectory) {
  dir.Write("Here.txt", "here");
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  EXPECT_EQ(ReadThrough("here.TXT"), "here");
  EXPECT_EQ(ReadThrough(".\\HERE.txt"), "here");
  std::filesystem::current_path(saved);
}

// A tool that works for a door directory takes the names of the door's
// settings from that directory; only the name's 79 characters count.
TEST_F(PosixFilesTest, RelativeNamesCanStartInAGivenDirectory) {
  dir.Write("Door/Pelnix.Dat", "x");
  const std::string door = dir.PathOf("Door");
  const std::string deep = dir.PathOf(std::string(70, 'd'));
  struct Case {
    std::string name;
    std::string directory;
    std::string path;
    uint16_t code;
  } const kCases[] = {
      {"pelnix.dat", door, door + "/Pelnix.Dat", 0},
      {"PELNIX.DAT", door + "/", door + "/Pelnix.Dat", 0},
      {"..\\door\\pelnix.dat", door, door + "/../Door/Pelnix.Dat", 0},
      {dir.PathOf("door/pelnix.dat"), "/elsewhere", door + "/Pelnix.Dat", 0},
      {"missing.dat", door, door + "/missing.dat", 0},
      {"no/pelnix.dat", door, door + "/no/pelnix.dat", 3},
      {std::string(79, 'n') + "beyond", deep, deep + "/" + std::string(79, 'n'), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HostPath host = ToHostPath(c.name, c.directory);
    EXPECT_EQ(host.path, c.path);
    EXPECT_EQ(host.code, c.code);
  }
}

// What a name leads to while a file is open: the file, a file put in its
// place, or nothing, with or without another name left for the open file.
TEST_F(PosixFilesTest, CheckNameTellsAReplacedOrRemovedFile) {
  const std::string wall = dir.Write("wall.dat", "old");
  std::filesystem::create_symlink("wall.dat", dir.PathOf("link.dat"));
  OpenResult old = files.Open(wall, OpenMode::kReadWrite);
  ASSERT_EQ(old.code, 0);
  EXPECT_EQ(CheckHostPath(old.handle, wall), NameCheck::kSameFile);
  EXPECT_EQ(CheckHostPath(old.handle, dir.PathOf("link.dat")), NameCheck::kSameFile);
  EXPECT_EQ(files.CheckName(old.handle, dir.PathOf("WALL.DAT")), NameCheck::kSameFile)
      << "a DOS name, found in any case";

  std::filesystem::rename(dir.Write("new.dat", "new"), wall);
  EXPECT_EQ(CheckHostPath(old.handle, wall), NameCheck::kOtherFile);
  EXPECT_EQ(CheckHostPath(old.handle, dir.PathOf("link.dat")), NameCheck::kOtherFile);
  EXPECT_EQ(CheckHostPath(old.handle, dir.PathOf("gone/wall.dat")), NameCheck::kNoneUnlinked);
  EXPECT_EQ(files.CheckName(old.handle, dir.PathOf("Wall.Dat")), NameCheck::kOtherFile);
  EXPECT_EQ(files.CheckName(old.handle, dir.PathOf("gone\\wall.dat")), NameCheck::kNoneUnlinked);

  OpenResult renamed = files.Open(wall, OpenMode::kReadWrite);
  ASSERT_EQ(renamed.code, 0);
  std::filesystem::rename(wall, dir.PathOf("moved.dat"));
  EXPECT_EQ(CheckHostPath(renamed.handle, wall), NameCheck::kNoneLinked);
  dir.Remove("moved.dat");
  EXPECT_EQ(CheckHostPath(renamed.handle, wall), NameCheck::kNoneUnlinked);
  EXPECT_EQ(CheckHostPath(renamed.handle, ""), NameCheck::kNoneUnlinked);
  files.Close(old.handle);
  files.Close(renamed.handle);
}

TEST_F(PosixFilesTest, CreatedFilesKeepTheirCaseOrReuseAMatch) {
  std::filesystem::create_directory(dir.PathOf("Out"));
  OpenResult r = files.Open(dir.PathOf("out\\NewFile.Ans"), OpenMode::kCreate);
  ASSERT_EQ(r.code, 0);
  files.Close(r.handle);
  EXPECT_TRUE(std::filesystem::exists(dir.PathOf("Out/NewFile.Ans")));

  dir.Write("Out/Existing.ANS", "old");
  r = files.Open(dir.PathOf("OUT/existing.ans"), OpenMode::kCreate);
  ASSERT_EQ(r.code, 0);
  files.Close(r.handle);
  EXPECT_EQ(dir.Read("Out/Existing.ANS"), "");
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("Out/existing.ans")));
}

TEST_F(PosixFilesTest, RefusedOpensGiveDosCodes) {
  dir.Write("file.txt", "x");
  std::filesystem::create_directory(dir.PathOf("sub"));
  struct Case {
    std::string name;
    OpenMode mode;
    uint16_t code;
  } const kCases[] = {
      {dir.PathOf("missing.txt"), OpenMode::kReadOnly, 2},
      {dir.PathOf("missing.txt"), OpenMode::kReadWrite, 2},
      {dir.PathOf("nodir/file.txt"), OpenMode::kReadOnly, 3},
      {dir.PathOf("nodir/file.txt"), OpenMode::kCreate, 3},
      {dir.PathOf("nodir/deeper/file.txt"), OpenMode::kCreate, 3},
      {dir.PathOf("file.txt/inside"), OpenMode::kReadOnly, 3},
      {dir.PathOf("file.txt/inside"), OpenMode::kCreate, 3},
      {dir.PathOf("sub"), OpenMode::kReadOnly, 5},
      {dir.PathOf("sub"), OpenMode::kReadWrite, 5},
      {dir.PathOf("sub"), OpenMode::kCreate, 5},
      {dir.PathOf("sub/"), OpenMode::kCreate, 5},
      {"", OpenMode::kReadOnly, 2},
      {std::string("\0name", 5), OpenMode::kCreate, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(static_cast<int>(c.mode)));
    OpenResult r = files.Open(c.name, c.mode);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.handle, -1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.PathOf("nodir")));
}

TEST_F(PosixFilesTest, ReadOnlyFileRefusesWritingOpens) {
  dir.Write("locked.dat", "keep");
  if (!dir.MakeReadOnly("locked.dat")) GTEST_SKIP() << kNoReadOnlyFile;
  EXPECT_EQ(files.Open(dir.PathOf("locked.dat"), OpenMode::kReadWrite).code, 5);
  EXPECT_EQ(files.Open(dir.PathOf("LOCKED.DAT"), OpenMode::kCreate).code, 5);
  EXPECT_EQ(ReadThrough(dir.PathOf("locked.dat")), "keep");
  EXPECT_EQ(dir.Read("locked.dat"), "keep");
}

TEST_F(PosixFilesTest, TooManyOpenFilesIs4) {
  dir.Write("f", "x");
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Room for what is open now and a few more, then every further open fails.
  int probe = dup(0);
  ASSERT_GE(probe, 0);
  close(probe);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(probe + 3);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> handles;
  uint16_t code = 0;
  for (int i = 0; i < 10 && code == 0; ++i) {
    OpenResult r = files.Open(dir.PathOf("f"), OpenMode::kReadOnly);
    code = r.code;
    if (r.code == 0) handles.push_back(r.handle);
  }
  for (int h : handles) files.Close(h);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
}

TEST_F(PosixFilesTest, TransfersOnTheWrongKindOfHandle) {
  dir.Write("r.txt", "abc");
  OpenResult r = files.Open(dir.PathOf("r.txt"), OpenMode::kReadOnly);
  ASSERT_EQ(r.code, 0);
  uint8_t byte = 'x';
  EXPECT_EQ(files.Write(r.handle, &byte, 1).code, 5);
  files.Close(r.handle);
  EXPECT_EQ(files.Read(r.handle, &byte, 1).code, 6);
  EXPECT_EQ(dir.Read("r.txt"), "abc");
}

TEST_F(PosixFilesTest, WritesThatStopShortAre101) {
  // A file size limit makes the disk "full" after 100 bytes: the first write
  // stores part, the loop's next write is refused.
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  rlimit savedLimit;
  getrlimit(RLIMIT_FSIZE, &savedLimit);
  OpenResult r = files.Open(dir.PathOf("big.dat"), OpenMode::kCreate);
  ASSERT_EQ(r.code, 0);
  rlimit limit = savedLimit;
  limit.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string bytes(300, 'b');
  IoResult io = files.Write(r.handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  setrlimit(RLIMIT_FSIZE, &savedLimit);
  sigaction(SIGXFSZ, &saved, nullptr);
  files.Close(r.handle);
  EXPECT_EQ(io.count, 100u);
  EXPECT_EQ(io.code, 101);
  EXPECT_EQ(dir.Read("big.dat").size(), 100u);
}

TEST_F(PosixFilesTest, FullDeviceIs101) {
  OpenResult r = files.Open("/dev/full", OpenMode::kReadWrite);
  if (r.code != 0) GTEST_SKIP() << "/dev/full cannot be opened here";
  uint8_t byte = 'x';
  EXPECT_EQ(files.Write(r.handle, &byte, 1).code, 101);
  files.Close(r.handle);
}

TEST_F(PosixFilesTest, SeekSizeTruncate) {
  dir.Write("s.dat", "0123456789");
  OpenResult r = files.Open(dir.PathOf("s.dat"), OpenMode::kReadWrite);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(files.Size(r.handle).size, 10u);
  EXPECT_EQ(files.Seek(r.handle, 4), 0);
  uint8_t two[2];
  EXPECT_EQ(files.Read(r.handle, two, 2).count, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(two), 2), "45");
  EXPECT_EQ(files.Truncate(r.handle, 6), 0);
  EXPECT_EQ(files.Size(r.handle).size, 6u);
  EXPECT_EQ(files.Sync(r.handle), 0);
  EXPECT_EQ(files.Close(r.handle), 0);
  EXPECT_EQ(dir.Read("s.dat"), "012345");
}

TEST_F(PosixFilesTest, CharacterDevicesByFstat) {
  dir.Write("plain", "");
  OpenResult plain = files.Open(dir.PathOf("plain"), OpenMode::kReadOnly);
  OpenResult null = files.Open("/dev/null", OpenMode::kReadWrite);
  ASSERT_EQ(plain.code, 0);
  ASSERT_EQ(null.code, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(files.IsCharacterDevice(plain.handle));
  EXPECT_TRUE(files.IsCharacterDevice(null.handle));
  EXPECT_FALSE(files.IsCharacterDevice(pipeEnds[0]));
  EXPECT_EQ(files.Sync(pipeEnds[1]), 0);  // nothing to put on a disk
  EXPECT_FALSE(files.IsCharacterDevice(-1));
  files.Close(plain.handle);
  files.Close(null.handle);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// One kind of lock for every program: the open file description's record
// lock, which a second handle of the same file (another door, the sysop's
// tool) is refused while the first holds it, and which flock does not see.
TEST_F(PosixFilesTest, LockIsExclusiveUntilUnlocked) {
  dir.Write("shared.dat", "");
  OpenResult a = files.Open(dir.PathOf("shared.dat"), OpenMode::kReadWrite);
  OpenResult b = files.Open(dir.PathOf("shared.dat"), OpenMode::kReadWrite);
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  EXPECT_EQ(files.Lock(a.handle), 0);
  EXPECT_EQ(files.TryLock(b.handle), 33);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(b.handle, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK) << "not the open file description's lock";
  EXPECT_EQ(flock(b.handle, LOCK_EX | LOCK_NB), 0) << "flock is another kind of lock";
  flock(b.handle, LOCK_UN);
  EXPECT_EQ(files.TryLock(a.handle), 0) << "the holder may take it again";
  EXPECT_EQ(files.Unlock(a.handle), 0);
  EXPECT_EQ(files.TryLock(b.handle), 0);
  EXPECT_EQ(files.TryLock(a.handle), 33);
  EXPECT_EQ(files.Unlock(b.handle), 0);
  EXPECT_EQ(files.Lock(b.handle), 0);
  EXPECT_EQ(files.Unlock(b.handle), 0);
  files.Close(a.handle);
  files.Close(b.handle);
}

// LockWithin blocks for the lock across calls: a spell that ran out leaves
// the wait going on, so the lock is had by the next call once the holder
// let it go, and is then this handle's, refused to the former holder. A
// wait dropped with its handle lets go of what it took.
TEST_F(PosixFilesTest, LockWithinWaitsOnBetweenCalls) {
  dir.Write("shared.dat", "");
  OpenResult a = files.Open(dir.PathOf("shared.dat"), OpenMode::kReadWrite);
  OpenResult b = files.Open(dir.PathOf("shared.dat"), OpenMode::kReadWrite);
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  EXPECT_EQ(files.LockWithin(a.handle, 0), 0) << "a free lock is taken at once";
  EXPECT_EQ(files.LockWithin(b.handle, 0), 33);
  EXPECT_EQ(files.LockWithin(b.handle, 0), 33);
  EXPECT_EQ(files.Unlock(a.handle), 0);
  EXPECT_EQ(files.LockWithin(b.handle, Wait::kNoTimeLimit), 0);
  EXPECT_EQ(files.TryLock(a.handle), 33) << "the wait did not take the lock for its handle";
  EXPECT_EQ(files.Unlock(b.handle), 0);

  EXPECT_EQ(files.Lock(a.handle), 0);
  EXPECT_EQ(files.LockWithin(b.handle, 0), 33);
  files.Close(b.handle);
  EXPECT_EQ(files.Unlock(a.handle), 0);
  // Whether the dropped wait took the lock first or not, it must not keep it.
  EXPECT_EQ(files.Lock(a.handle), 0);
  files.Close(a.handle);
}

// A FIFO or a socket where a file is expected is refused at once with
// access denied, as a directory is, in every open mode, whatever waits on
// its other side; a device opens, and reads and writes as it always did.
TEST_F(PosixFilesTest, FifoAndSocketAreRefusedLikeADirectory) {
  ASSERT_EQ(mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.PathOf("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  for (const char* name : {"fifo", "socket"}) {
    for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite, OpenMode::kCreate}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(static_cast<int>(mode)));
      OpenResult r = files.Open(dir.PathOf(name), mode);
      EXPECT_EQ(r.code, 5);
      EXPECT_EQ(r.handle, -1);
    }
  }
  close(listener);

  OpenResult null = files.Open("/dev/null", OpenMode::kReadWrite);
  ASSERT_EQ(null.code, 0);
  EXPECT_EQ(fcntl(null.handle, F_GETFL) & O_NONBLOCK, 0);
  const uint8_t byte = 'x';
  EXPECT_EQ(files.Write(null.handle, &byte, 1).code, 0);
  files.Close(null.handle);
}

TEST_F(PosixFilesTest, HandlesAreClosedOnExec) {
  dir.Write("c", "");
  OpenResult r = files.Open(dir.PathOf("c"), OpenMode::kReadOnly);
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(fcntl(r.handle, F_GETFD) & FD_CLOEXEC, 0);
  files.Close(r.handle);
}

TEST(DosErrorCode, MapsErrnoByStep) {
  struct Case {
    int err;
    FileStep step;
    uint16_t code;
  } const kCases[] = {
      {0, FileStep::kOpen, 0},
      {ENOENT, FileStep::kOpen, 2},
      {ENOENT, FileStep::kDirectory, 3},
      {ENOTDIR, FileStep::kOpen, 3},
      {ENAMETOOLONG, FileStep::kOpen, 3},
      {EMFILE, FileStep::kOpen, 4},
      {ENFILE, FileStep::kOpen, 4},
      {EACCES, FileStep::kOpen, 5},
      {EPERM, FileStep::kOpen, 5},
      {EISDIR, FileStep::kOpen, 5},
      {EBADF, FileStep::kRead, 6},
      {ENOSPC, FileStep::kWrite, 101},
      {EFBIG, FileStep::kWrite, 101},
      {EDQUOT, FileStep::kWrite, 101},
      {ENOSPC, FileStep::kOpen, 5},
      {EROFS, FileStep::kOpen, 150},
      {EROFS, FileStep::kWrite, 150},
      {ENXIO, FileStep::kOpen, 152},
      {ENOMEDIUM, FileStep::kOpen, 152},
      {EPIPE, FileStep::kWrite, 160},
      {EIO, FileStep::kRead, 162},
      {EIO, FileStep::kWrite, 162},
      {EHOSTDOWN, FileStep::kOther, 162},
      {EAGAIN, FileStep::kLock, 33},
      {EACCES, FileStep::kLock, 33},
      {ENOLCK, FileStep::kLock, 36},
      {EOPNOTSUPP, FileStep::kLock, 36},
      {EINVAL, FileStep::kLock, 36},
      {EINVAL, FileStep::kOpen, 5},
      {EBADF, FileStep::kLock, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosErrorCode(c.err, c.step), c.code);
  }
}

}  // namespace
}  // namespace platform
