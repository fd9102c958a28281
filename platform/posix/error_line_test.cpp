// The line end of a line on standard error, as whoever reads the other side
// of it gets the line: a pipe, a file, and a pseudo-terminal in its usual
// cooked mode and with its output processing off, as the door holds its
// local screen.
#include "platform/posix/error_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "testing/pseudo_terminal.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

// Standard error on fd while it lives, as if the last byte there had ended a
// line, with the program's name set.
class ErrorOn {
 public:
  explicit ErrorOn(int fd) : saved_(dup(kStandardError)) {
    dup2(fd, kStandardError);
    const uint8_t lineEnd = '\n';
    NoteStandardStreamOutput(kStandardError, &lineEnd, 1);
    SetProgramName("pelnix-door");
  }
  ~ErrorOn() {
    SetProgramName("");
    dup2(saved_, kStandardError);
    close(saved_);
  }

 private:
  int saved_;
};

// Reads from fd until a LF has come.
std::string ReadLine(int fd) {
  std::string got;
  char c = 0;
  while (c != '\n' && WaitReadable(fd) && read(fd, &c, 1) == 1) got += c;
  return got;
}

void SetOutputFlags(int fd, tcflag_t on, tcflag_t off) {
  termios t{};
  tcgetattr(fd, &t);
  t.c_oflag = (t.c_oflag | on) & ~off;
  tcsetattr(fd, TCSANOW, &t);
}

TEST(ErrorLine, EndsInLfUnlessTheTerminalLeavesTheCarriageWhereItIs) {
  enum class Kind { kPipe, kFile, kTerminal };
  struct Case {
    const char* what;
    Kind kind = Kind::kTerminal;
    tcflag_t on = 0;  // a terminal's output flags set and cleared
    tcflag_t off = 0;
    std::string_view end;  // what ErrorLineEnd gives
    std::string read;      // what the other side reads of WriteErrorLine("gone")
  } const kCases[] = {
      {.what = "a pipe", .kind = Kind::kPipe, .end = "\n", .read = "pelnix-door: gone\n"},
      {.what = "a file", .kind = Kind::kFile, .end = "\n", .read = "pelnix-door: gone\n"},
      // The terminal turns the LF into CR LF itself.
      {.what = "a cooked terminal",
       .on = OPOST | ONLCR,
       .end = "\n",
       .read = "pelnix-door: gone\r\n"},
      {.what = "a raw terminal", .off = OPOST, .end = "\r\n", .read = "pelnix-door: gone\r\n"},
      {.what = "a terminal that processes output but keeps LF",
       .on = OPOST,
       .off = ONLCR,
       .end = "\r\n",
       .read = "pelnix-door: gone\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string read;
    if (c.kind == Kind::kPipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      {
        ErrorOn error(ends[1]);
        EXPECT_EQ(ErrorLineEnd(kStandardError), c.end);
        WriteErrorLine("gone");
      }
      close(ends[1]);
      read = ReadLine(ends[0]);
      close(ends[0]);
    } else if (c.kind == Kind::kFile) {
      TempDir dir;
      const std::string path = dir.PathOf("errors.log");
      const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ASSERT_GE(file, 0);
      {
        ErrorOn error(file);
        EXPECT_EQ(ErrorLineEnd(kStandardError), c.end);
        WriteErrorLine("gone");
      }
      close(file);
      read = dir.Read("errors.log");
    } else {
      PseudoTerminal terminal;
      ASSERT_GE(terminal.slave, 0);
      SetOutputFlags(terminal.slave, c.on, c.off);
      {
        ErrorOn error(terminal.slave);
        EXPECT_EQ(ErrorLineEnd(kStandardError), c.end);
        WriteErrorLine("gone");
      }
      read = ReadLine(terminal.master);
    }
    EXPECT_EQ(read, c.read);
  }
}

// The terminal is asked at each line, since the door changes its mode
// during the run and gives it back at the end.
TEST(ErrorLine, FollowsTheTerminalsModeAsItChanges) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave, 0);
  SetOutputFlags(terminal.slave, OPOST | ONLCR, 0);
  EXPECT_EQ(ErrorLineEnd(terminal.slave), "\n");
  SetOutputFlags(terminal.slave, 0, OPOST);
  EXPECT_EQ(ErrorLineEnd(terminal.slave), "\r\n");
  SetOutputFlags(terminal.slave, OPOST, 0);
  EXPECT_EQ(ErrorLineEnd(terminal.slave), "\n");
}

}  // namespace
}  // namespace platform
