// The FOSSIL stand-in of fossil_line.h over the line backends.
//
// Every status request looks at the carrier: the kit asks once per text or
// run of a screen and once per poll, so a look costs little, and no answer
// can be stale. A look or write that finds the line hung up takes the
// carrier as gone for good.
//
// The Enter rule (enter_key.h) applies to what every line receives. The
// kit's look-ahead leaves the byte on the line where the line can look
// without taking (a socket); a terminal gives a byte's value only by taking
// it, so right behind a CR, where only the value tells the Enter key's
// partner from the next key, a byte waiting there counts as a key until the
// kit takes it: the board keeps the type-ahead behind Enter.
#include "platform/devices/fossil_line.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/codec/enter_key.h"
#include "platform/line/line_backend.h"
#include "platform/line/line_choice.h"
#include "platform/posix/error_line.h"
#include "platform/posix/output_order.h"
#include "platform/posix/restore_hooks.h"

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

class FossilDriver final : public Line, public WatchedLine {
 public:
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
    if (keyboard_ != nullptr) keyboard_->SetCallerTypesHere(localOnly_);
    connectSpeed_ = 0;
    held_ = 0;
    enter_ = EnterKeyRule{};
    looked_ = false;
    hungUp_ = false;
    carrierPollMs_ = opened->CarrierPollMs();
    carrier_ = opened->CarrierPresent();
    opened->WatchWhileBusy(keyboard_);
    backend_.store(opened);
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
    LookAtCarrier();
    return carrier_ ? kCarrierBit : 0;
  }

  void Send(uint16_t port, uint8_t byte) override { SendBytes(port, &byte, 1); }

  void SendBytes(uint16_t port, const uint8_t* bytes, std::size_t count) override {
    if (!IsOpen(port)) return;
    while (count > 0 && !hungUp_) {
      const std::size_t n = std::min(count, kTransmitBufferSize - held_);
      std::memcpy(tx_ + held_, bytes, n);
      held_ += n;
      bytes += n;
      count -= n;
      if (held_ == kTransmitBufferSize) FlushHeld(-1);
    }
  }

  std::size_t TransmitRoom(uint16_t port) override {
    if (!IsOpen(port) || hungUp_) return kNothingHeld;
    return kTransmitBufferSize - held_;
  }

  uint8_t Receive(uint16_t port) override {
    if (!IsOpen(port)) return 0;
    // The caller can only answer what has reached it.
    if (!looked_) FlushHeld(-1);
    for (;;) {
      LineLook next = NextByte(true);
      if (next.Waiting()) {
        looked_ = false;
        backend_.load()->Take();
        uint8_t key = next.Byte();
        enter_.Feed(key);
        return key;
      }
      // A line that hung up or has no caller has nothing to give.
      if (hungUp_) return 0;
      FlushHeld(-1);
      LineBackend* b = backend_.load();
      b->ReceiveTaken();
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
    looked_ = next.Waiting();
    return next.Waiting() ? EnterKeyRule::KeyOf(next.Byte()) : kNothingWaiting;
  }

  void Flush() override {
    LineBackend* b = backend_.load();
    if (b == nullptr) return;
    FlushHeld(-1);
    b->ReceiveTaken();
  }

  int CarrierPollMs() const override {
    LineBackend* b = backend_.load();
    return b != nullptr && !hungUp_ ? carrierPollMs_ : -1;
  }

  int WaitHandle() const override {
    LineBackend* b = backend_.load();
    return b != nullptr && !hungUp_ && carrier_ ? b->WaitHandle() : -1;
  }

  // Bytes still on the descriptor wake a wait by themselves.
  bool HoldsInput() const override {
    LineBackend* b = backend_.load();
    return b != nullptr && !hungUp_ && b->HoldsLookedByte();
  }

  void TieTo(LineKeyboard* keyboard) { keyboard_ = keyboard; }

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

  void LookAtCarrier() { carrier_ = backend_.load()->CarrierPresent(); }

  // The next byte for the kit, without taking it (its raw value: a lone LF
  // is Enter only once the kit has it); an Enter key's partner on the way
  // is taken and dropped. Receiving, a terminal's byte behind a CR is
  // looked at, since the kit takes it anyway.
  LineLook NextByte(bool receiving) {
    LineBackend* b = backend_.load();
    for (;;) {
      if (hungUp_) return {};
      if (!receiving && enter_.AfterCr() && !b->LooksWithoutTaking()) {
        return LineLook::WaitingUnseen(b->InputWaiting());
      }
      LineLook next = b->Look();
      if (next.HungUp()) HangUp();
      if (!next.Waiting() || !enter_.IsPartner(next.Byte())) return next;
      b->Take();
      enter_.DropsPartner(next.Byte());
    }
  }

  void FlushHeld(int maxWaitMs) {
    const std::size_t count = held_;
    held_ = 0;
    if (count == 0 || hungUp_) return;
    if (!TheOutputOrder().LineMayFollow()) return;
    flushing_ = true;
    bool written = backend_.load()->WriteAll(tx_, count, maxWaitMs);
    flushing_ = false;
    if (!written) HangUp();
  }

  void HangUp() {
    hungUp_ = true;
    carrier_ = false;
  }

  void Release() {
    LineBackend* b = backend_.exchange(nullptr);
    if (b != nullptr) b->Release();
    held_ = 0;
    if (keyboard_ != nullptr) keyboard_->SetCallerTypesHere(false);
  }

  std::atomic<LineBackend*> backend_{nullptr};
  uint16_t port_ = 0;
  std::string source_;      // where the line was chosen, for complaints
  bool localOnly_ = false;  // a `none` line
  uint16_t connectSpeed_ = 0;
  bool hungUp_ = false;
  bool carrier_ = false;
  int carrierPollMs_ = -1;  // the backend's
  volatile bool flushing_ = false;
  bool hookAdded_ = false;
  // The transmit buffer and the count of bytes it holds.
  uint8_t tx_[kTransmitBufferSize] = {};
  std::size_t held_ = 0;
  EnterKeyRule enter_;
  bool looked_ = false;  // Peek found the byte Receive takes next
  LineKeyboard* keyboard_ = nullptr;
};

FossilDriver driver;

}  // namespace

Line& FossilLine() { return driver; }
WatchedLine& FossilLineWatch() { return driver; }
void TieFossilLineToKeyboard(LineKeyboard* keyboard) { driver.TieTo(keyboard); }
bool FossilLineHasLiveCaller() { return driver.HasLiveCaller(); }
void RestoreFossilLine() { driver.Restore(); }

}  // namespace platform
