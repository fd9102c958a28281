// The fakes of fake_platform.h.
#include "testing/fake_platform.h"

#include <algorithm>

namespace platform {

std::string Trace::Joined() const {
  std::string joined;
  for (const std::string& t : tokens) {
    if (!joined.empty()) joined += ' ';
    joined += t;
  }
  return joined;
}

// ---- clock

namespace {
constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;
}  // namespace

// 45,296,780 ms after midnight gives 12:34:56.78; the last millisecond digit is cut off, not
// rounded.
TimeOfDay FakeClock::Now() {
  uint64_t ms = wallMs % kDayMs;
  TimeOfDay t;
  t.hour = static_cast<uint8_t>(ms / 3600000);
  t.minute = static_cast<uint8_t>(ms / 60000 % 60);
  t.second = static_cast<uint8_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint8_t>(ms / 10 % 100);
  return t;
}

// Only the wall clock wraps at midnight: 23:59:59.990 plus 20 ms is 00:00:00.010. Scripted input
// is timed by monotonicMs, which keeps growing.
void FakeClock::Advance(uint64_t ms) {
  monotonicMs += ms;
  wallMs = (wallMs + ms) % kDayMs;
}

// Leaves monotonicMs alone, so changing the time of day does not shift when scripted input is due.
void FakeClock::SetTimeOfDay(TimeOfDay t) {
  wallMs = t.hour * 3600000ull + t.minute * 60000ull + t.second * 1000ull + t.hundredths * 10ull;
}

// ---- wait

namespace {
// An empty value means no event at all, not one at time 0, so the other value wins.
std::optional<uint64_t> Sooner(std::optional<uint64_t> a, std::optional<uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The first scripted piece that is due after nowMs.
std::optional<uint64_t> FirstAfter(const std::deque<TimedBytes>& queue, uint64_t nowMs) {
  std::optional<uint64_t> first;
  for (const TimedBytes& piece : queue) {
    // Strictly later, so that the time from nowMs to the event is above 0. Pieces already due are
    // left to the reads.
    if (!piece.bytes.empty() && piece.atMs > nowMs) first = Sooner(first, piece.atMs);
  }
  return first;
}
}  // namespace

// No real time passes: the fake clock jumps to whichever comes first, the limit, the early end or
// the next scripted event. With a limit of 1000 ms and a key due in 300 ms it moves by 300.
void FakeWait::WaitForInput(uint32_t maxMs, bool watchLine) {
  ++waits;
  lastWatchedLine = watchLine;
  maxMsAsked.push_back(maxMs);
  if (onWait) onWait();
  const uint64_t now = clock_.monotonicMs;
  // A wait without a limit still has to end when nothing is scripted, so it gets a finite step.
  uint64_t length = maxMs == kNoTimeLimit ? kIdleStepMs : maxMs;
  if (endsEarlyAfterMs) length = std::min<uint64_t>(length, *endsEarlyAfterMs);
  std::optional<uint64_t> event = keyboard_.NextKeyAfter(now);
  if (watchLine) event = Sooner(event, line_.NextEventAfter(now));
  if (event) length = std::min(length, *event - now);
  // Moves by at least 1 ms even for a limit of 0, so a loop of zero-length waits still reaches
  // later events.
  clock_.Advance(std::max<uint64_t>(length, 1));
}

// ---- line

namespace {
// Drops the scripted pieces that are used up; returns whether a byte is due.
bool DueByte(std::deque<TimedBytes>& queue, uint64_t now) {
  while (!queue.empty() && queue.front().bytes.empty()) queue.pop_front();
  // Looks at the front piece only, which is enough because Deliver and Press keep the queues in
  // order of time.
  return !queue.empty() && queue.front().atMs <= now;
}

// Needs a DueByte that returned true just before, since the front must exist and hold a byte. A
// piece emptied here stays queued until the next DueByte drops it.
uint8_t TakeByte(std::deque<TimedBytes>& queue) {
  uint8_t b = static_cast<uint8_t>(queue.front().bytes.front());
  queue.front().bytes.erase(0, 1);
  return b;
}
}  // namespace

uint16_t FakeLine::Initialise(uint16_t port) {
  trace_.Add("init");
  portsUsed.push_back(port);
  // After any other scripted answer initialisedPort keeps its earlier value, while portsUsed still
  // shows the attempt.
  if (initialiseAnswer == 0x1954) initialisedPort = port;
  return initialiseAnswer;
}

void FakeLine::Deinitialise(uint16_t port) {
  trace_.Add("deinit");
  portsUsed.push_back(port);
  deinitialised = true;
}

// The carrier is already down at dropAtMs itself. dropAfterSends counts bytes, not calls: with 5,
// one SendBytes of five bytes is enough.
bool FakeLine::CarrierUp() const {
  if (dropAtMs && clock_.monotonicMs >= *dropAtMs) return false;
  if (dropAfterSends && sent.size() >= *dropAfterSends) return false;
  return true;
}

uint16_t FakeLine::Status(uint16_t port) {
  trace_.Add("status");
  portsUsed.push_back(port);
  // A driver answers with other status bits set too; only bit 7 is carrier.
  return CarrierUp() ? 0x6090 : 0x6010;
}

// Bytes are recorded even with the carrier down, so a test can see what was sent after the loss.
void FakeLine::Send(uint16_t port, uint8_t byte) {
  trace_.Add("send");
  portsUsed.push_back(port);
  sent.push_back(static_cast<char>(byte));
  Hold(1);
}

void FakeLine::SendBytes(uint16_t port, const uint8_t* bytes, std::size_t count) {
  // The count in the token, as in "sends:5", tells one block from five single "send" calls.
  trace_.Add(("sends:" + std::to_string(count)).c_str());
  portsUsed.push_back(port);
  sent.append(reinterpret_cast<const char*>(bytes), count);
  Hold(count);
}

// Each filling of the buffer counts as one flush. With a size of 10 and 7 held, 15 more make 22:
// two flushes, 2 left. The size must be above 0 or the loop would not end.
void FakeLine::Hold(std::size_t count) {
  for (held_ += count; held_ >= transmitBufferSize; held_ -= transmitBufferSize) ++bufferFlushes;
}

// Notes the port but adds no token to the trace.
std::size_t FakeLine::TransmitRoom(uint16_t port) {
  portsUsed.push_back(port);
  return transmitBufferSize - held_;
}

// Stands in for a blocking read by moving the clock to the next piece: at 100 ms with a piece due
// at 250, it returns at 250.
uint8_t FakeLine::Receive(uint16_t port) {
  trace_.Add("recv");
  portsUsed.push_back(port);
  while (!DueByte(incoming_, clock_.monotonicMs)) {
    if (incoming_.empty()) return 0;  // the kit only receives after a peek
    clock_.Advance(incoming_.front().atMs - clock_.monotonicMs);
  }
  return TakeByte(incoming_);
}

uint16_t FakeLine::Peek(uint16_t port) {
  trace_.Add("peek");
  portsUsed.push_back(port);
  if (!DueByte(incoming_, clock_.monotonicMs)) return 0xFFFF;
  // Going through uint8_t keeps a waiting byte 0xFF as 0x00FF, distinct from the 0xFFFF that means
  // no byte. The byte stays queued for Receive.
  return static_cast<uint8_t>(incoming_.front().bytes.front());
}

// A drop set by dropAfterSends has no time of its own, so it cannot cut a wait short.
std::optional<uint64_t> FakeLine::NextEventAfter(uint64_t nowMs) const {
  std::optional<uint64_t> drop;
  if (dropAtMs && *dropAtMs > nowMs) drop = dropAtMs;
  return Sooner(FirstAfter(incoming_, nowMs), drop);
}

void FakeLine::Deliver(std::string bytes, uint64_t atMs) {
  incoming_.push_back({atMs, std::move(bytes)});
  // DueByte depends on this order. The sort is stable, so pieces due at the same time arrive in
  // the order they were delivered.
  std::stable_sort(incoming_.begin(), incoming_.end(),
                   [](const TimedBytes& a, const TimedBytes& b) { return a.atMs < b.atMs; });
}

// ---- keyboard

bool FakeKeyboard::KeyWaiting() {
  trace_.Add("kbhit");
  return DueByte(keys_, clock_.monotonicMs);
}

uint8_t FakeKeyboard::ReadKey() {
  trace_.Add("getch");
  while (!DueByte(keys_, clock_.monotonicMs)) {
    // No key can come any more, so the run ends instead of waiting forever. With FakeEnd bound
    // this throws, and RunToEnd gives 254.
    if (keys_.empty()) ThePlatform().end->End(254);
    clock_.Advance(keys_.front().atMs - clock_.monotonicMs);
  }
  return TakeByte(keys_);
}

std::optional<uint64_t> FakeKeyboard::NextKeyAfter(uint64_t nowMs) const {
  return FirstAfter(keys_, nowMs);
}

void FakeKeyboard::Press(std::string bytes, uint64_t atMs) {
  keys_.push_back({atMs, std::move(bytes)});
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const TimedBytes& a, const TimedBytes& b) { return a.atMs < b.atMs; });
}

// ---- files

namespace {
// Read, Write and IsCharacterDevice answer for these three handles from memory and do not pass
// them to the inner files.
bool IsStandard(FileHandle h) { return h >= 0 && h <= 2; }
}  // namespace

// The fault's name may be any part of the file's name, and an empty one matches every file. The
// first match wins, so the order of faults matters.
FileFault* FakeFiles::FaultOf(FileCall call, std::string_view name) {
  for (FileFault& f : faults) {
    if (f.call == call && name.find(f.name) != std::string_view::npos) return &f;
  }
  return nullptr;
}

OpenResult FakeFiles::Open(std::string_view dosName, OpenMode mode) {
  openedNames.emplace_back(dosName);
  if (FileFault* fault = FaultOf(FileCall::kOpen, dosName)) {
    // For opens, `after` is how many get through: with 2, the third matching open fails. An open
    // that the inner files then refuse has been counted too.
    if (fault->passed >= fault->after) return {-1, fault->code};
    ++fault->passed;
  }
  OpenResult r = inner_.Open(dosName, mode);
  // Reads and writes get only a handle, so the name is kept here for FaultOf to match.
  if (r.code == 0) names_[r.handle] = dosName;
  return r;
}

IoResult FakeFiles::Read(FileHandle h, uint8_t* buffer, std::size_t size) {
  if (h == kStandardInput) {
    // Past the end of the input this gives a count of 0 with code 0, as at an end of file.
    std::size_t n = std::min(size, input.size() - inputPosition);
    std::copy_n(input.data() + inputPosition, n, buffer);
    inputPosition += n;
    return {n, 0};
  }
  if (IsStandard(h)) return {0, 5};
  FileFault* fault = FaultOf(FileCall::kRead, names_[h]);
  if (fault == nullptr) return inner_.Read(h, buffer, size);
  if (fault->passed >= fault->after) return {0, fault->code};
  // For reads `after` counts bytes. With 100 allowed and 60 passed, a read of 100 is cut to 40
  // without an error; the next one gets the fault's code.
  IoResult r = inner_.Read(h, buffer, std::min<uint64_t>(size, fault->after - fault->passed));
  fault->passed += r.count;
  return r;
}

IoResult FakeFiles::Write(FileHandle h, const uint8_t* bytes, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes);
  if (h == kStandardOutput) {
    output.append(text, size);
    return {size, 0};
  }
  if (h == kStandardError) {
    errors.append(text, size);
    return {size, 0};
  }
  if (IsStandard(h)) return {0, 5};
  FileFault* fault = FaultOf(FileCall::kWrite, names_[h]);
  if (fault == nullptr) return inner_.Write(h, bytes, size);
  // The inner min keeps the unsigned subtraction from wrapping if passed is already beyond
  // `after`.
  std::size_t fits = std::min<uint64_t>(size, fault->after - std::min(fault->passed, fault->after));
  IoResult r = fits > 0 ? inner_.Write(h, bytes, fits) : IoResult{};
  if (r.code != 0) return r;
  fault->passed += r.count;
  // Unlike Read, a short write reports its code in the same call: with 20 bytes left, a write of
  // 50 stores 20 and returns that count with the fault's code.
  if (r.count < size) r.code = fault->code;
  return r;
}

bool FakeFiles::IsCharacterDevice(FileHandle h) {
  return IsStandard(h) ? standardStreamsAreDevices : inner_.IsCharacterDevice(h);
}

void FakeFiles::ReportFailure(uint16_t code, std::string_view note) {
  failureReports.push_back(std::to_string(code) + " " + std::string(note));
}

// ---- environment

std::string_view FakeEnvironment::Value(const char* name) {
  auto found = values.find(name);
  // An unset variable and an empty one look the same. The view points into `values`, so it holds
  // only while that entry is unchanged.
  return found == values.end() ? std::string_view() : std::string_view(found->second);
}

// ---- end and binding

void FakeEnd::End(uint8_t exitCode) { throw RunEnded{exitCode}; }

FakePlatform::FakePlatform() : FakePlatform(disk) {}

FakePlatform::FakePlatform(Files& realFiles) : files(realFiles), saved_(ThePlatform()) {
  Platform& p = ThePlatform();
  p.files = &files;
  p.keyboard = &keyboard;
  p.line = &line;
  p.clock = &clock;
  p.wait = &wait;
  p.environment = &environment;
  p.end = &end;
  // Each wait thus flushes the line before the clock moves. The lambda keeps `this`, so the object
  // must stay where it was built.
  wait.onWait = [this] { line.Flush(); };
}

// Puts back the bindings found at construction, so nested fakes must end in reverse order.
FakePlatform::~FakePlatform() { ThePlatform() = saved_; }

// An empty result means the body returned without ending the run. Exceptions other than RunEnded
// pass through to the test.
std::optional<int> RunToEnd(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunEnded& ended) {
    return ended.exitCode;
  }
  return std::nullopt;
}

}  // namespace platform
