// FossilLine over a pseudo-terminal standing in for the serial device: raw
// bytes both ways, a carrier that follows the other side, and the terminal
// settings given back exactly as they were.
#include <poll.h>
#include <termios.h>

#include <cstring>
#include <functional>

#include "platform/line/line_backend.h"
#include "testing/fossil_line_fixture.h"

namespace platform {
namespace {

// Plays the other side on the master of a pseudo-terminal while the line opens the slave, by path
// or by an inherited descriptor. A second slave descriptor, the board's, stays open throughout and
// is used to read the terminal's settings, which belong to the terminal and not to one descriptor.
// The settings are recorded before a line opens, so that tests can compare what is in force during
// the run and after it. Closing the master is the hang-up. The last test needs no terminal and
// checks the choice of settings to restore on plain structures.
constexpr uint16_t kOpened = 0x1954;
constexpr uint16_t kPort = 1;

class FossilSerialTest : public FossilLineTest {
 protected:
  void SetUp() override {
    FossilLineTest::SetUp();
    // Not handed to Keep, because CloseMaster closes it in the middle of a test; the -1 set there
    // stops TearDown from closing it again.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    path_ = ptsname(master_);
    // The board's own hold on the device, and its cooked settings.
    board_ = Keep(open(path_.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(board_, 0);
    ASSERT_EQ(tcgetattr(board_, &before_), 0);
  }
  void TearDown() override {
    FossilLineTest::TearDown();
    if (master_ >= 0) close(master_);
  }
  void CloseMaster() {
    close(master_);
    master_ = -1;
  }
  // The other side's close is a hang-up the terminal reports itself, so the
  // line needs no timer for it; the status follows as soon as a wait on the
  // line's descriptor (byWait) or the kit's look-ahead has seen it.
  void ExpectCarrierGoneOnceSeen(bool byWait) {
    ASSERT_EQ(line.Initialise(kPort), kOpened);
    EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
    EXPECT_EQ(FossilLineWatch().CarrierPollMs(), -1);
    ASSERT_GE(FossilLineWatch().WaitHandle(), 0);
    CloseMaster();
    // After the wait no Peek is made, so Status alone has to report the loss; the other branch
    // lets the look-ahead find it.
    if (byWait) {
      pollfd p{FossilLineWatch().WaitHandle(), POLLIN | POLLRDHUP, 0};
      // A hang-up ends the poll at once, so the 30 seconds are a limit and not a delay.
      ASSERT_EQ(poll(&p, 1, 30000), 1);
    } else {
      EXPECT_EQ(line.Peek(kPort), 0xFFFF);
    }
    EXPECT_EQ(line.Status(kPort) & 0x80, 0);
    // With no descriptor to wait on, a hung-up terminal cannot wake the wait over and over.
    EXPECT_EQ(FossilLineWatch().WaitHandle(), -1);
  }
  termios Now() {
    termios t{};
    EXPECT_EQ(tcgetattr(board_, &t), 0);
    return t;
  }

  int master_ = -1;
  int board_ = -1;
  std::string path_;
  termios before_{};
};

// Compares field by field, without stopping at the first difference, so a failure shows each
// setting that was not given back.
void ExpectSameSettings(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

TEST_F(FossilSerialTest, DevicePathCarriesRawBytesBothWays) {
  SetLine("FOSSIL_COM2", path_);
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  EXPECT_EQ(line.Status(kPort) & 0x80, 0x80);
  // No newline translation on the way out.
  SendBytes(line, kPort, "a\nb\xff");
  line.Flush();
  // With output processing on, the LF would arrive as CR LF and the first four bytes would be
  // "a\r\nb".
  EXPECT_EQ(ReadBytes(master_, 4), "a\nb\xff");
  // No CR translation, no signals, no flow control, no echo on the way in.
  WriteBytes(master_, "x\r\x03\x13\x11\x7f");
  EXPECT_EQ(ReceiveBytes(line, kPort, 6), "x\r\x03\x13\x11\x7f");
  // An echo of the input would come back on the master, so nothing may be waiting there.
  EXPECT_EQ(ReadWaitingBytes(master_), "");
}

TEST_F(FossilSerialTest, TheLineRunsRawWithoutHangUpOnClose) {
  termios board = before_;
  // Hang-up on close is switched on first, so that finding it off later shows the line's own
  // doing.
  board.c_cflag |= HUPCL;
  ASSERT_EQ(tcsetattr(board_, TCSANOW, &board), 0);
  SetLine("FOSSIL_COM2", path_);
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  termios t = Now();
  EXPECT_EQ(t.c_cflag & HUPCL, 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
}

TEST_F(FossilSerialTest, SettingsAreGivenBackOnEveryWayOut) {
  struct Case {
    const char* name;
    std::string form;  // "" for the device path
    std::function<void(Line&)> end;
  };
  const Case kCases[] = {
      {"device, Deinitialise", "", [](Line& l) { l.Deinitialise(kPort); }},
      {"device, end-of-run restore", "", [](Line&) { RestoreFossilLine(); }},
      {"inherited terminal, Deinitialise", "fd:", [](Line& l) { l.Deinitialise(kPort); }},
      {"inherited terminal, end-of-run restore", "fd:", [](Line&) { RestoreFossilLine(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    termios cooked = before_;
    cooked.c_cflag |= HUPCL;
    ASSERT_EQ(tcsetattr(board_, TCSANOW, &cooked), 0);
    // The empty form has the line open the device itself; "fd:" hands it the board's own
    // descriptor.
    SetLine("FOSSIL_COM2", c.form.empty() ? path_ : c.form + std::to_string(board_));
    ASSERT_EQ(line.Initialise(kPort), kOpened);
    // Shows that raw mode was in force, so the equal settings at the end mean a restore and not a
    // terminal that was never changed.
    EXPECT_EQ(Now().c_lflag & ICANON, 0u);
    // These bytes are still held when the line ends, so each way out has to send them as well as
    // restore the settings.
    SendBytes(line, kPort, "bye");
    c.end(line);
    EXPECT_EQ(ReadBytes(master_, 3), "bye");
    ExpectSameSettings(Now(), cooked);
    // The board's descriptor is never closed under it.
    EXPECT_NE(fcntl(board_, F_GETFD), -1);
  }
}

TEST_F(FossilSerialTest, CarrierFollowsTheOtherSideOnceAWaitSeesIt) {
  SetLine("FOSSIL_COM2", path_);
  ExpectCarrierGoneOnceSeen(true);
}

TEST_F(FossilSerialTest, CarrierFollowsTheOtherSideOnceALookSeesIt) {
  SetLine("FOSSIL_COM2", path_);
  ExpectCarrierGoneOnceSeen(false);
}

TEST_F(FossilSerialTest, AfterAHangUpNothingMoreGoesOrComes) {
  SetLine("FOSSIL_COM2", path_);
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  CloseMaster();
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  // Three buffers' worth makes the buffer fill repeatedly, so the path that sends without a Flush
  // is tried on the dead line too.
  SendBytes(line, kPort, std::string(3 * kTransmitBufferSize, 'z'));
  line.Flush();
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  // Receive normally waits for a key; on a line that hung up it has to return 0 instead of
  // blocking.
  EXPECT_EQ(line.Receive(kPort), 0);
  EXPECT_EQ(line.Status(kPort) & 0x80, 0);
  line.Deinitialise(kPort);
}

TEST_F(FossilSerialTest, TelnetOverATerminalDescriptorDecodesToo) {
  SetLine("FOSSIL_COM2", "telnet:" + std::to_string(board_));
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  // The length is given because the last byte is a NUL. The doubled 0xFF decodes to a single one
  // and CR NUL to CR, so four bytes make two keys.
  WriteBytes(master_, std::string("\xff\xff\r\0", 4));
  EXPECT_EQ(ReceiveBytes(line, kPort, 2), "\xff\r");
}

TEST(SerialRestore, HangUpOnCloseStaysClearedOnlyWhereTheDoorsCloseCouldDropDtr) {
  struct Case {
    const char* name;
    bool modemLines;
    bool doorOpenedIt;
    bool hangUpOnClose;
  };
  // HUPCL is cleared only when both flags are true; each other combination gives it back as the
  // board had it.
  const Case kCases[] = {
      {"modem line the door opened: its close may be the last", true, true, false},
      {"modem line inherited from the board, which still holds it", true, false, true},
      {"pseudo-terminal: no DTR to drop", false, true, true},
      {"inherited pseudo-terminal", false, false, true},
  };
  termios board{};
  board.c_cflag = CS8 | CREAD | HUPCL;
  board.c_lflag = ICANON | ECHO;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    termios restored = SettingsToRestore(board, c.modemLines, c.doorOpenedIt);
    EXPECT_EQ((restored.c_cflag & HUPCL) != 0, c.hangUpOnClose);
    // Apart from HUPCL, the control flags have to come back unchanged.
    EXPECT_EQ(restored.c_cflag & ~HUPCL, board.c_cflag & ~HUPCL);
    EXPECT_EQ(restored.c_lflag, board.c_lflag);
  }
}

}  // namespace
}  // namespace platform
