// Reading the drop file (never a FIFO, a directory or a missing file, and no
// more than the limit) and probing a handle on real descriptors.
#include "bridge/call_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/temp_dir.h"

namespace bridge {
namespace {

using platform::TempDir;

// The CR LF pairs must come back untouched. ReadDropFile fills a 65537-byte buffer and shrinks it
// to what it got, so the comparison would also catch zero bytes left after these six.
TEST(CallInput, ReadsTheDropFile) {
  TempDir dir;
  const std::string path = dir.Write("DOOR32.SYS", "2\r\n3\r\n");
  const DropBytes read = ReadDropFile(path);
  ASSERT_FALSE(read.failure.Failed()) << read.failure.message;
  EXPECT_EQ(read.bytes, "2\r\n3\r\n");
}

// A drop file at the limit is read whole; one byte more is refused and its
// size named, rather than cut where a number may stand.
TEST(CallInput, RefusesADropFileOverTheLimit) {
  TempDir dir;
  // Here the loop gets 65536 bytes, leaving one byte of its buffer free, and the next read returns
  // 0, so the size is not over the limit.
  const std::string full = dir.Write("FULL", std::string(kDropFileReadLimit, 'x'));
  const DropBytes read = ReadDropFile(full);
  ASSERT_FALSE(read.failure.Failed()) << read.failure.message;
  EXPECT_EQ(read.bytes.size(), kDropFileReadLimit);

  const std::string big = dir.Write("BIG", std::string(kDropFileReadLimit + 1, 'x'));
  const DropBytes refused = ReadDropFile(big);
  EXPECT_EQ(refused.failure.code, ExitCode::kDropUnreadable);
  EXPECT_EQ(refused.failure.message,
            "the drop file " + big + " is 65537 bytes: refused, a drop file is at most 65536");
  // The buffer was already filled when the size was refused, so ReadDropFile has to clear it.
  EXPECT_EQ(refused.bytes, "");
}

TEST(CallInput, RefusesWhatIsNoReadableFile) {
  TempDir dir;
  dir.MakeDirectory("folder");
  // No process opens the FIFO for writing, so a blocking open would hang the test; with O_NONBLOCK
  // it returns at once.
  ASSERT_EQ(mkfifo(dir.PathOf("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    std::string message;
  };
  // The missing file fails in open and carries the errno text. The directory and the FIFO can both
  // be opened for reading, so the fstat check is what refuses them.
  const Case kCases[] = {
      {"missing", dir.PathOf("DOOR32.SYS"), "No such file or directory"},
      {"a directory", dir.PathOf("folder"), "not a regular file"},
      {"a FIFO nobody writes", dir.PathOf("fifo"), "not a regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DropBytes read = ReadDropFile(c.path);
    EXPECT_EQ(read.failure.code, ExitCode::kDropUnreadable);
    EXPECT_EQ(read.failure.message, "cannot read the drop file " + c.path + ": " + c.message);
  }
}

// The slash stays with the directory, so the two parts joined give the path again.
TEST(CallInput, SplitsAPathIntoDirectoryAndName) {
  struct Case {
    std::string path, dir, name;
  };
  const Case kCases[] = {
      {"/bbs/node1/DOOR32.SYS", "/bbs/node1/", "DOOR32.SYS"},
      {"DOOR.SYS", "", "DOOR.SYS"},
      {"node1/DORINFO1.DEF", "node1/", "DORINFO1.DEF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.dir);
    EXPECT_EQ(BaseNameOf(c.path), c.name);
  }
}

TEST(CallInput, ProbesTheHandle) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ProbeHandle(pair[0]), HandleKind::kOther);
  EXPECT_EQ(ProbeHandle(slave), HandleKind::kTerminal);
  // Nothing may open a descriptor between this close and the probe: the system hands out the
  // lowest free number, which could be this one.
  const int closed = pair[1];
  close(closed);
  EXPECT_EQ(ProbeHandle(closed), HandleKind::kNotOpen);
  close(pair[0]);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace bridge
