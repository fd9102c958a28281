// Closed standard streams are taken by /dev/null before anything else can
// take their numbers; open ones are left as they are.
#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/forked_child.h"

namespace platform {
namespace {

bool SameFile(int fd, const struct stat& other) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

TEST(StandardStreams, ClosedOnesAreHeldOnDevNullAndTheNextOpenGetsAFreshNumber) {
  // In a child, which may close its own standard input and error; the exit
  // code says which check failed.
  ChildEnd end = RunInChild([] {
    struct stat null;
    struct stat output;
    if (stat("/dev/null", &null) != 0 || fstat(1, &output) != 0) _exit(10);
    close(0);
    close(2);
    KeepStandardStreamsOpen();
    if (!SameFile(0, null) || (fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY) _exit(1);
    if (!SameFile(2, null) || (fcntl(2, F_GETFL) & O_ACCMODE) != O_WRONLY) _exit(2);
    if (!SameFile(1, output)) _exit(3);
    int next = open("/dev/null", O_RDONLY);
    if (next <= 2) _exit(4);
    _exit(0);
  });
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 0);
}

}  // namespace
}  // namespace platform
