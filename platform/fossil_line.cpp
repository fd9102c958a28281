// The FOSSIL stand-in of fossil_line.h over the line backends.
//
// The kit asks for the status before every character it sends and with
// every poll, so the status is answered from what the line already knows:
// the carrier is looked at again only after something may have changed it.
// That is bytes put on the wire (a write that succeeds tells nothing of the
// other side), a byte taken (the carrier stays while bytes wait unread), a
// wait whose descriptor reported a hang-up (from then on every status
// looks), and on a line whose descriptor does not report one (a modem's
// DCD) every wait and, while no wait comes, every poll interval; a wait
// whose descriptor reported nothing vouches for the carrier again. A look
// or write that finds the line hung up settles the carrier for good.
//
// The Enter rule (enter_key.h) applies to what every line receives. The
// kit's look-ahead leaves the byte on the line where the line can look
// without taking (a socket); a terminal gives a byte's value only by taking
// it, so right behind a CR, where only the value tells the Enter key's
// partner from the next key, a byte waiting there counts as a key until the
// kit takes it: the board keeps the type-ahead behind Enter.
#include "platform/fossil_line.h"

#include <poll.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/enter_key.h"
#include "platform/error_line.h"
#include "platform/line_backend.h"
#include "platform/line_choice.h"
#include "platform/restore_hooks.h"
#include "platform/terminal_keyboard.h"

namespace platform {
namespace {

constexpr uint16_t kOpened = 0x1954;
constexpr uint16_t kCarrierBit = 0x80;
constexpr uint16_t kNothingWaiting = 0xFFFF;
// A 1-based port parameter of 0 asks for this port, which no board has.
constexpr uint16_t kNoSuchPort = 0xFFFF;
// How long the end-of-run flush waits on a line that takes no bytes.
constexpr int kFinalFlushWaitMs = 2000;
// How often a Receive that waits looks at the carrier.
constexpr int kReceivePollMs = 100;

uint64_t CoarseMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

void Complain(uint16_t port, const std::string& source, const std::string& why) {
  std::string line = "fossil port " + std::to_string(port) + ": ";
  if (!source.empty()) line += source + ": ";
  WriteErrorLine(line + why);
}

// The backend for a choice, or nullptr with the reason in why.
LineBackend* OpenChoice(const LineChoice& choice, std::string& why) {
  switch (choice.kind) {
    case LineChoice::Kind::kDevice:
      return OpenSerialDevice(choice.path, why);
    case LineChoice::Kind::kDescriptor:
      return OpenInheritedDescriptor(choice.descriptor, why);
    case LineChoice::Kind::kTelnet: {
      LineBackend* transport = OpenInheritedDescriptor(choice.descriptor, why);
      return transport != nullptr ? OpenTelnet(transport) : nullptr;
    }
    case LineChoice::Kind::kTcp:
      return ConnectTcp(choice.host, choice.tcpPort, why);
    case LineChoice::Kind::kNone:
      return OpenNoLine();
    case LineChoice::Kind::kBad:
      break;
  }
  why = choice.error;
  return nullptr;
}

// What goes out before the line's held bytes (PutOutBeforeTheLine).
bool (*putOutFirst)() = nullptr;
// What a wait for room watches beside the line (WatchWhileTheLineIsBusy).
BusyLineWatch busyWatch = {nullptr, nullptr};

class FossilDriver final : public Line {
 public:
  FossilDriver() { txNext_ = tx_; }

  uint16_t Initialise(uint16_t port) override {
    if (backend_.load() != nullptr) {
      if (port == port_) return kOpened;
      Complain(port, "", "port " + std::to_string(port_) + " is already open");
      return 0;
    }
    if (port == kNoSuchPort) {
      Complain(port, "", "no such port (the door's port parameter counts from 1)");
      return 0;
    }
    uint32_t portParameter = static_cast<uint32_t>(port) + 1;
    std::string own = "FOSSIL_COM" + std::to_string(portParameter);
    std::string source;
    LineChoice choice;
    if (std::string_view v = EnvironmentValue(own.c_str()); !v.empty()) {
      source = own + "=" + std::string(v);
      choice = ParseLineChoice(v, portParameter);
    } else if (std::string_view all = EnvironmentValue("FOSSIL_COM"); !all.empty()) {
      source = "FOSSIL_COM=" + std::string(all);
      choice = ParseLineChoice(all, portParameter);
    } else {
      choice.kind = LineChoice::Kind::kDevice;
      choice.path = "/dev/ttyS" + std::to_string(port);
      source = own + " and FOSSIL_COM unset, " + choice.path;
    }
    std::string why;
    LineBackend* opened = OpenChoice(choice, why);
    if (opened == nullptr) {
      Complain(port, source, why);
      return 0;
    }
    port_ = port;
    source_ = source;
    localOnly_ = choice.kind == LineChoice::Kind::kNone;
    // A board that uses no line hands its caller over on standard input.
    PosixKeyboard().SetCallerTypesHere(localOnly_);
    connectSpeed_ = 0;
    txNext_ = tx_;
    enter_ = EnterKeyRule{};
    looked_ = false;
    hungUp_ = false;
    carrierPollMs_ = opened->CarrierPollMs();
    reportedHangUp_ = false;
    carrier_ = opened->CarrierPresent();
    lastCheckMs_ = CoarseMs();
    lookAgain_ = false;
    opened->WatchWhileBusy(busyWatch.handle != nullptr ? &busyWatch : nullptr);
    backend_.store(opened);
    Offer();
    if (!hookAdded_) {
      AddRestoreHook(RestoreFossilLine);
      hookAdded_ = true;
    }
    return kOpened;
  }

  void NoteConnectSpeed(uint16_t port, uint16_t speed) override {
    if (IsOpen(port)) connectSpeed_ = speed;
  }

  void Deinitialise(uint16_t port) override {
    if (!IsOpen(port)) return;
    // The carrier of a line without a caller is never present, so the kit
    // ends a remote call on it at its first look, with the hang-up message
    // and this request; the line says why, behind that message.
    if (localOnly_ && connectSpeed_ != 0) {
      Complain(port, source_,
               "none serves local calls only (connect speed 0 in EXITINFO.BBS), but "
               "EXITINFO.BBS gives connect speed " +
                   std::to_string(connectSpeed_));
    }
    FlushHeld(-1);
    Release();
  }

  uint16_t Status(uint16_t port) override {
    if (!IsOpen(port) || hungUp_) return 0;
    if (lookAgain_ || reportedHangUp_ || PollDue()) LookAtCarrier();
    return carrier_ ? kCarrierBit : 0;
  }

  void Send(uint16_t port, uint8_t byte) override {
    if (!IsOpen(port) || hungUp_) return;
    *txNext_++ = byte;
    if (HeldCount() == kTransmitBufferSize) FlushHeld(-1);
  }

  uint8_t Receive(uint16_t port) override {
    if (!IsOpen(port)) return 0;
    // The caller can only answer what has reached it.
    if (!looked_) FlushHeld(-1);
    for (;;) {
      LineLook next = NextByte(true);
      if (next.waiting) {
        looked_ = false;
        backend_.load()->Take();
        ForgetStatus();
        uint8_t key = next.byte;
        enter_.Feed(key);
        return key;
      }
      // A line that hung up or has no caller has nothing to give.
      if (hungUp_) return 0;
      FlushHeld(-1);
      LineBackend* b = backend_.load();
      b->Settle();
      LookAtCarrier();
      int handle = b->WaitHandle();
      if (!carrier_ || handle < 0) return 0;
      pollfd p{handle, POLLIN, 0};
      poll(&p, 1, kReceivePollMs);
    }
  }

  uint16_t Peek(uint16_t port) override {
    if (!IsOpen(port)) return kNothingWaiting;
    LineLook next = NextByte(false);
    looked_ = next.waiting;
    return next.waiting ? EnterKeyRule::KeyOf(next.byte) : kNothingWaiting;
  }

  void Flush() override {
    LineBackend* b = backend_.load();
    if (b == nullptr) return;
    FlushHeld(-1);
    b->Settle();
  }

  int CarrierPollMs() const {
    LineBackend* b = backend_.load();
    return b != nullptr && !hungUp_ ? carrierPollMs_ : -1;
  }

  void Waited(short revents) {
    if (backend_.load() == nullptr) return;
    if ((revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0) reportedHangUp_ = true;
    // Nothing reported: the other side is as the last look or write found
    // it, unless only a look can tell.
    lookAgain_ = carrierPollMs_ >= 0;
    Offer();
  }

  int WaitHandle() const {
    LineBackend* b = backend_.load();
    return b != nullptr && !hungUp_ && carrier_ ? b->WaitHandle() : -1;
  }

  // Bytes still on the descriptor wake a wait by themselves.
  bool HoldsInput() const {
    LineBackend* b = backend_.load();
    return b != nullptr && !hungUp_ && b->HoldsLookedByte();
  }

  bool HasLiveCaller() const {
    return backend_.load() != nullptr && !localOnly_ && !hungUp_ && carrier_;
  }

  // The restore hook's work; may run from a signal handler, so it gives up
  // flushing when it interrupted a flush. The run is ending: the keyboard is
  // no longer watched, so its break key cannot start the ending again.
  void Restore() {
    LineBackend* b = backend_.load();
    if (b == nullptr) return;
    b->WatchWhileBusy(nullptr);
    if (!flushing_) FlushHeld(kFinalFlushWaitMs);
    Release();
  }

 private:
  bool IsOpen(uint16_t port) const { return backend_.load() != nullptr && port == port_; }

  void LookAtCarrier() {
    carrier_ = backend_.load()->CarrierPresent();
    if (carrierPollMs_ >= 0) lastCheckMs_ = CoarseMs();
    lookAgain_ = false;
    Offer();
  }

  // A byte was taken. The carrier stays present only while bytes wait
  // unread, so once the last byte before a hang-up is taken the next status
  // must look.
  void ForgetStatus() {
    lookAgain_ = true;
    Offer();
  }

  // The quick answers (Line's KnownStatus and HoldByte) as the line stands
  // now: the status is known while nothing may have changed it since the
  // last look, which a line polled for its carrier never vouches for; the
  // transmit buffer takes bytes up to its last place, whose Send puts the
  // buffer on the wire.
  void Offer() {
    const bool open = backend_.load() != nullptr && !hungUp_;
    quickPort_ = open ? port_ : kNoSuchPort;
    statusKnown_ = open && !lookAgain_ && !reportedHangUp_ && carrierPollMs_ < 0;
    knownStatus_ = carrier_ ? kCarrierBit : 0;
    txEnd_ = open ? tx_ + kTransmitBufferSize - 1 : txNext_;
  }

  std::size_t HeldCount() const { return static_cast<std::size_t>(txNext_ - tx_); }

  // A polled carrier not looked at for its interval (a long screen, with no
  // wait in between).
  bool PollDue() const {
    return carrierPollMs_ >= 0 &&
           CoarseMs() - lastCheckMs_ >= static_cast<uint64_t>(carrierPollMs_);
  }

  // The next byte for the kit, without taking it (its raw value: a lone LF
  // is Enter only once the kit has it); an Enter key's partner on the way
  // is taken and dropped. Receiving, a terminal's byte behind a CR is
  // looked at, since the kit takes it anyway.
  LineLook NextByte(bool receiving) {
    LineBackend* b = backend_.load();
    for (;;) {
      if (hungUp_) return {};
      if (!receiving && enter_.AfterCr() && !b->LooksWithoutTaking()) {
        LineLook waiting;
        waiting.waiting = b->InputWaiting();
        return waiting;
      }
      LineLook next = b->Look();
      if (next.hungUp) HangUp();
      if (!next.waiting || !enter_.IsPartner(next.byte)) return next;
      b->Take();
      ForgetStatus();
      enter_.DropsPartner(next.byte);
    }
  }

  void FlushHeld(int maxWaitMs) {
    std::size_t count = HeldCount();
    txNext_ = tx_;
    if (count == 0 || hungUp_) return;
    if (putOutFirst != nullptr && !putOutFirst()) return;
    flushing_ = true;
    bool written = backend_.load()->WriteAll(tx_, count, maxWaitMs);
    flushing_ = false;
    lookAgain_ = true;
    if (!written) HangUp();
    Offer();
  }

  void HangUp() {
    hungUp_ = true;
    carrier_ = false;
    Offer();
  }

  void Release() {
    LineBackend* b = backend_.exchange(nullptr);
    if (b != nullptr) b->Release();
    txNext_ = tx_;
    Offer();
    PosixKeyboard().SetCallerTypesHere(false);
  }

  std::atomic<LineBackend*> backend_{nullptr};
  uint16_t port_ = 0;
  std::string source_;      // where the line was chosen, for complaints
  bool localOnly_ = false;  // a `none` line
  uint16_t connectSpeed_ = 0;
  bool hungUp_ = false;
  bool carrier_ = false;
  int carrierPollMs_ = -1;       // the backend's
  bool lookAgain_ = false;       // the next status looks at the carrier
  bool reportedHangUp_ = false;  // a wait's descriptor said the other side left
  uint64_t lastCheckMs_ = 0;     // of the last look, on a polled line
  volatile bool flushing_ = false;
  bool hookAdded_ = false;
  // The transmit buffer; the bytes held end at txNext_ (Line's).
  uint8_t tx_[kTransmitBufferSize] = {};
  EnterKeyRule enter_;
  bool looked_ = false;  // Peek found the byte Receive takes next
};

FossilDriver driver;

}  // namespace

Line& FossilLine() { return driver; }
int FossilLineWaitHandle() { return driver.WaitHandle(); }
bool FossilLineHoldsInput() { return driver.HoldsInput(); }
int FossilLineCarrierPollMs() { return driver.CarrierPollMs(); }
void FossilLineWaited(short revents) { driver.Waited(revents); }
void PutOutBeforeTheLine(bool (*first)()) { putOutFirst = first; }
void WatchWhileTheLineIsBusy(int (*handle)(), void (*ready)()) { busyWatch = {handle, ready}; }
bool FossilLineHasLiveCaller() { return driver.HasLiveCaller(); }
void RestoreFossilLine() { driver.Restore(); }

}  // namespace platform
