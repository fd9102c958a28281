// FossilLine and the output order (output_order.h): at every point where
// the held bytes go on the wire, the local screen's go first, and once the
// local screen has failed the line's held bytes are dropped, also at the
// end of the run. And whether a caller is live on the line.
#include <sys/socket.h>

#include <string>

#include "platform/codec/dos_codes.h"
#include "platform/posix/console_output.h"
#include "platform/posix/output_order.h"
#include "testing/fossil_line_fixture.h"
#include "testing/memory_files.h"

namespace platform {
namespace {

constexpr uint16_t kOpened = 0x1954;
constexpr uint16_t kPort = 1;  // COM2

// The local screen under the held console: counts the writes of its held
// bytes, notes what the caller had got at each, and answers as the test
// says.
class ScreenFirst final : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    if (h != kStandardOutput) return inner_.Write(h, bytes, size);
    ++calls;
    callerHadAtCall += ReadWaitingBytes(callerFd);
    if (callerAnswers) WriteBytes(callerFd, "k");
    return screenTakesOutput ? IoResult{size, 0} : IoResult{0, kDosGeneralFailure};
  }

  int callerFd = -1;
  bool screenTakesOutput = true;
  int calls = 0;
  std::string callerHadAtCall;
  // The caller answers then, so a Receive that waits gets a key.
  bool callerAnswers = false;
};

class FossilOrderTest : public FossilLineTest {
 protected:
  void SetUp() override {
    Open();
    TheOutputOrder().SetLocalScreen(&held);
  }
  // Opens COM2 on a fresh socket pair, with the screen as new, holding one
  // byte.
  void Open() {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    door = Keep(sv[0]);
    caller = Keep(sv[1]);
    SetLine("FOSSIL_COM2", "fd:" + std::to_string(door));
    ASSERT_EQ(line.Initialise(kPort), kOpened);
    screen.callerFd = caller;
    screen.screenTakesOutput = true;
    screen.callerAnswers = false;
    screen.calls = 0;
    screen.callerHadAtCall.clear();
    const uint8_t shown = 's';
    held.Write(kStandardOutput, &shown, 1);
  }
  void TearDown() override {
    TheOutputOrder().SetLocalScreen(nullptr);
    FossilLineTest::TearDown();
  }

  MemoryFiles disk;
  ScreenFirst screen{disk};
  HeldConsoleFiles held{screen};
  int door = -1;
  int caller = -1;
};

TEST_F(FossilOrderTest, TheLocalScreenGoesFirstAtEveryFlushPoint) {
  struct Case {
    const char* name;
    std::size_t sent;
    void (*flush)(Line&);
    bool callerAnswers = false;
  };
  const Case kCases[] = {
      {"a flush (every wait)", 3, [](Line& l) { l.Flush(); }},
      {"a full buffer", kTransmitBufferSize, [](Line&) {}},
      {"a receive that waits", 3, [](Line& l) { l.Receive(kPort); }, true},
      {"de-initialise", 3, [](Line& l) { l.Deinitialise(kPort); }},
      {"the end of the run", 3, [](Line&) { RestoreFossilLine(); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RestoreFossilLine();
    Open();
    screen.callerAnswers = c.callerAnswers;
    for (std::size_t i = 0; i < c.sent; ++i) line.Send(kPort, 'x');
    c.flush(line);
    EXPECT_GE(screen.calls, 1);
    EXPECT_EQ(screen.callerHadAtCall, "") << "the caller got bytes before the screen";
    EXPECT_EQ(ReadBytes(caller, c.sent), std::string(c.sent, 'x'));
  }
}

TEST_F(FossilOrderTest, AFailedLocalScreenDropsWhatTheLineHolds) {
  for (char c : std::string("abc")) line.Send(kPort, static_cast<uint8_t>(c));
  screen.screenTakesOutput = false;
  line.Flush();
  RestoreFossilLine();
  EXPECT_EQ(ReadBytes(caller, 1, 200), "") << "neither at the flush nor at the end";
}

TEST_F(FossilOrderTest, ACallerIsLiveWhileTheLineIsOpenAndItsCarrierHolds) {
  EXPECT_TRUE(FossilLineHasLiveCaller());
  shutdown(caller, SHUT_RDWR);
  // A look at the line finds the hang-up.
  EXPECT_EQ(line.Peek(kPort), 0xFFFF);
  EXPECT_EQ(line.Status(kPort), 0);
  EXPECT_FALSE(FossilLineHasLiveCaller());
  RestoreFossilLine();
  EXPECT_FALSE(FossilLineHasLiveCaller()) << "no line open";
}

TEST_F(FossilLineTest, ANoneLineHasNoLiveCaller) {
  SetLine("FOSSIL_COM2", "none");
  ASSERT_EQ(line.Initialise(kPort), kOpened);
  EXPECT_FALSE(FossilLineHasLiveCaller());
}

}  // namespace
}  // namespace platform
