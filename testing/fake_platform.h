// Test doubles of the platform seam: a clock that moves only when the test or
// the fake wait moves it, a scripted line and keyboard whose bytes arrive at
// chosen times, files that capture the standard streams and inject faults
// over the in-memory disk (memory_files.h) or other files, an environment
// the test fills, and an end of the run that throws RunEnded so a test sees
// the exit code without a child process. FakePlatform binds them all.
//
// Every poll and request is also written to a shared trace, one token each,
// so tests can check the order in which the kit asks: "kbhit" (keyboard
// KeyWaiting), "getch", "status", "peek", "recv", "send", "init", "deinit".
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/seam/forwarding_files.h"
#include "platform/seam/platform.h"
#include "testing/memory_files.h"

namespace platform {

struct Trace {
  std::vector<std::string> tokens;
  void Add(const char* token) { tokens.push_back(token); }
  // The tokens joined by blanks, for compact expectations.
  std::string Joined() const;
  void Clear() { tokens.clear(); }
};

class FakeClock : public Clock {
 public:
  TimeOfDay Now() override;
  uint64_t MonotonicMs() override { return monotonicMs; }

  void Advance(uint64_t ms);
  // Sets the wall clock without moving the monotonic one (a clock change).
  void SetTimeOfDay(TimeOfDay t);

  uint64_t monotonicMs = 0;
  uint64_t wallMs = 0;  // milliseconds since midnight, wraps at 24 h
};

class FakeLine;
class FakeKeyboard;

// A wait on the fake clock that ends as the real one does: when a key is
// pressed or, when it watches the line, a byte arrives or the carrier drops
// (the descriptor reports those), or after maxMs; a wait without a time
// limit that nothing ends lasts kIdleStepMs. It moves the clock by at least
// 1 ms, so no wait loop can spin.
class FakeWait : public Wait {
 public:
  static constexpr uint32_t kIdleStepMs = 1000;

  FakeWait(FakeClock& clock, const FakeLine& line, const FakeKeyboard& keyboard)
      : clock_(clock), line_(line), keyboard_(keyboard) {}

  void WaitForInput(uint32_t maxMs, bool watchLine) override;

  int waits = 0;
  bool lastWatchedLine = false;
  std::vector<uint32_t> maxMsAsked;  // of every wait, in order
  // When set, every wait ends after at most this long, as a real wait may
  // end early for no reason the kit can see.
  std::optional<uint32_t> endsEarlyAfterMs;
  // Called at the start of every wait, where the real wait flushes the
  // console and the line; FakePlatform flushes its line there, and tests
  // add a watchdog on the fake time or move the clock.
  std::function<void()> onWait;

 private:
  FakeClock& clock_;
  const FakeLine& line_;
  const FakeKeyboard& keyboard_;
};

// Bytes that become available at a moment of the fake clock.
struct TimedBytes {
  uint64_t atMs = 0;
  std::string bytes;
};

class FakeLine : public Line {
 public:
  FakeLine(FakeClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}

  uint16_t Initialise(uint16_t port) override;
  void Deinitialise(uint16_t port) override;
  uint16_t Status(uint16_t port) override;
  void Send(uint16_t port, uint8_t byte) override;
  // Traced as one "sends:N" for the N bytes.
  void SendBytes(uint16_t port, const uint8_t* bytes, std::size_t count) override;
  std::size_t TransmitRoom(uint16_t port) override;
  uint16_t Peek(uint16_t port) override;
  uint8_t Receive(uint16_t port) override;
  void Flush() override {
    ++flushes;
    held_ = 0;
  }

  // The caller types these bytes; they arrive at the given time.
  void Deliver(std::string bytes, uint64_t atMs = 0);
  // The carrier drops at that time, or once that many bytes were sent.
  void DropCarrierAt(uint64_t ms) { dropAtMs = ms; }
  void DropCarrierAfterSends(std::size_t n) { dropAfterSends = n; }
  bool CarrierUp() const;
  // The first moment after nowMs when a byte arrives or the carrier drops.
  std::optional<uint64_t> NextEventAfter(uint64_t nowMs) const;

  uint16_t initialiseAnswer = 0x1954;
  std::optional<uint16_t> initialisedPort;
  bool deinitialised = false;
  // The transmit buffer's size, as the real line's: the send that fills it
  // flushes it (counted in bufferFlushes), as Flush does.
  std::size_t transmitBufferSize = 4096;
  int bufferFlushes = 0;
  std::string sent;                 // every byte given to Send
  std::vector<uint16_t> portsUsed;  // port of every request
  int flushes = 0;

 private:
  void Hold(std::size_t count);

  std::size_t held_ = 0;  // bytes in the transmit buffer
  std::deque<TimedBytes> incoming_;
  std::optional<uint64_t> dropAtMs;
  std::optional<std::size_t> dropAfterSends;
  FakeClock& clock_;
  Trace& trace_;
  friend class FakeKeyboard;
};

class FakeKeyboard : public Keyboard {
 public:
  FakeKeyboard(FakeClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}

  bool KeyWaiting() override;
  // Waits on the fake clock for the next scripted key; with none scripted
  // the test is wrong, and the call ends the run with exit code 254.
  uint8_t ReadKey() override;
  void SetEndOfInputEndsRun(bool ends) override { endOfInputEndsRun = ends; }

  // The local user presses these keys (extended keys as 0 and scan code).
  void Press(std::string bytes, uint64_t atMs = 0);
  // The first moment after nowMs when a key is pressed.
  std::optional<uint64_t> NextKeyAfter(uint64_t nowMs) const;

  std::optional<bool> endOfInputEndsRun;

 private:
  std::deque<TimedBytes> keys_;
  FakeClock& clock_;
  Trace& trace_;
};

// The calls a FileFault can fail.
enum class FileCall : uint8_t { kOpen, kRead, kWrite };

// A fault the fake files inject, the one way tests make a file fail: calls
// of that kind on the files whose DOS name holds `name` (any file when it is
// empty, never a standard stream) go through until `after` opens were made
// or `after` bytes were read or written, then fail with `code`. The read
// that reaches the limit hands over the bytes before it, as a read that
// meets an error after some bytes does; the write that reaches it stores
// what fits and answers the code, so {kWrite, "", N, 101} is a disk with
// room for N more bytes.
struct FileFault {
  FileCall call = FileCall::kOpen;
  std::string name;
  uint64_t after = 0;
  uint16_t code = 0;
  uint64_t passed = 0;  // the opens or bytes that went through so far
};

// Forwards to the files it wraps (the in-memory disk of FakePlatform unless
// told otherwise) and captures the three standard streams: standard input
// reads from `input`, standard output and standard error append to `output`
// and `errors`. The first fault that matches a call decides it.
class FakeFiles : public ForwardingFiles {
 public:
  explicit FakeFiles(Files& inner) : ForwardingFiles(inner) {}

  OpenResult Open(std::string_view dosName, OpenMode mode) override;
  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override;
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override;
  bool IsCharacterDevice(FileHandle h) override;
  // Recorded in failureReports, not written.
  void ReportFailure(uint16_t code, std::string_view note) override;
  // Recorded in notes, not written.
  void ReportNote(std::string_view text) override { notes.emplace_back(text); }

  std::string input;
  std::size_t inputPosition = 0;
  std::string output;
  std::string errors;
  bool standardStreamsAreDevices = true;

  std::vector<FileFault> faults;
  std::vector<std::string> openedNames;  // every name asked for, in order
  // "CODE NOTE" of every ReportFailure.
  std::vector<std::string> failureReports;
  // The text of every ReportNote.
  std::vector<std::string> notes;

 private:
  FileFault* FaultOf(FileCall call, std::string_view name);

  std::map<FileHandle, std::string> names_;  // the name each open handle was asked by
};

// The environment as a small table the test fills: a name that is not in
// it is not set.
class FakeEnvironment : public Environment {
 public:
  std::string_view Value(const char* name) override;

  std::map<std::string, std::string> values;
};

// A FakeEnvironment bound alone for as long as it lives, for the tests of
// the real line, where nothing else is fake.
class BoundEnvironment : public FakeEnvironment {
 public:
  BoundEnvironment() : saved_(ThePlatform().environment) { ThePlatform().environment = this; }
  ~BoundEnvironment() override { ThePlatform().environment = saved_; }
  BoundEnvironment(const BoundEnvironment&) = delete;
  BoundEnvironment& operator=(const BoundEnvironment&) = delete;

 private:
  Environment* saved_;
};

struct RunEnded {
  uint8_t exitCode;
};

class FakeEnd : public ProcessEnd {
 public:
  [[noreturn]] void End(uint8_t exitCode) override;
};

// A FakeEnd bound alone for as long as it lives, for the tests of the real
// console and clock, where nothing else is fake.
class ThrowingEnd : public FakeEnd {
 public:
  ThrowingEnd() : saved_(ThePlatform().end) { ThePlatform().end = this; }
  ~ThrowingEnd() override { ThePlatform().end = saved_; }
  ThrowingEnd(const ThrowingEnd&) = delete;
  ThrowingEnd& operator=(const ThrowingEnd&) = delete;

 private:
  ProcessEnd* saved_;
};

// Binds a whole fake platform for the lifetime of the object, on top of the
// in-memory disk, or of other files (the POSIX files where the disk is the
// point, or a test's own wrapper of a disk), and puts back what was bound
// before. The command line is set with SetCommandLineText (command_line.h).
class FakePlatform {
 public:
  FakePlatform();
  explicit FakePlatform(Files& realFiles);
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Trace trace;
  FakeClock clock;
  FakeLine line{clock, trace};
  FakeKeyboard keyboard{clock, trace};
  FakeWait wait{clock, line, keyboard};
  MemoryFiles disk;
  FakeFiles files;
  FakeEnvironment environment;
  FakeEnd end;

 private:
  Platform saved_;
};

// Runs body; returns the exit code if it ended the run, nothing if it returned.
std::optional<int> RunToEnd(const std::function<void()>& body);

}  // namespace platform
