// A telnet line: another line (usually an inherited socket) with the telnet
// codec between it and the kit, so the kit sees only the caller's bytes and
// its own bytes reach the caller unchanged. A look passes over telnet
// commands, taking them from the line and answering them at once, ahead of
// the data still held for sending; a plain data byte stays on the line
// until the kit takes it. The Enter rule is the kit's line's, not the
// codec's (fossil_line.cpp).
#include "platform/codec/telnet_codec.h"
#include "platform/line/line_backend.h"

namespace platform {
namespace {

// Data bytes encoded for one write to the transport: a whole transmit
// buffer, so that a full buffer costs the transport one write, as it does
// on a raw line.
constexpr std::size_t kChunk = kTransmitBufferSize;

class TelnetLine final : public LineBackend {
 public:
  void Open(LineBackend* transport) {
    transport_ = transport;
    decoder_ = TelnetDecoder{};
    held_ = false;
  }

  LineLook Look() override {
    if (held_) return LineLook::Of(heldByte_);
    for (;;) {
      LineLook raw = transport_->Look();
      if (!raw.Waiting() || TelnetPassesThrough(decoder_, raw.Byte())) return raw;
      transport_->Take();
      uint8_t replies[3];
      std::size_t replyCount = 0;
      int data = TelnetDecodeByte(decoder_, raw.Byte(), replies, replyCount);
      if (replyCount > 0 && !transport_->WriteAll(replies, replyCount, -1)) {
        return LineLook::Gone();
      }
      // IAC IAC: the data byte 255, made of two bytes already taken.
      if (data >= 0) {
        held_ = true;
        heldByte_ = static_cast<uint8_t>(data);
        return LineLook::Of(heldByte_);
      }
    }
  }

  void Take() override {
    if (held_) {
      held_ = false;
    } else {
      transport_->Take();
    }
  }

  void ReceiveTaken() override { transport_->ReceiveTaken(); }
  bool LooksWithoutTaking() const override { return transport_->LooksWithoutTaking(); }
  bool InputWaiting() override { return held_ || transport_->InputWaiting(); }
  bool HoldsLookedByte() const override { return held_ || transport_->HoldsLookedByte(); }

  bool WriteAll(const uint8_t* bytes, std::size_t size, int maxWaitMs) override {
    uint8_t escaped[2 * kChunk];
    while (size > 0) {
      std::size_t n = size < kChunk ? size : kChunk;
      if (!transport_->WriteAll(escaped, TelnetEncode(bytes, n, escaped), maxWaitMs)) return false;
      bytes += n;
      size -= n;
    }
    return true;
  }

  void WatchWhileBusy(LineKeyboard* keyboard) override { transport_->WatchWhileBusy(keyboard); }
  bool CarrierPresent() override { return held_ || transport_->CarrierPresent(); }
  int WaitHandle() const override { return transport_->WaitHandle(); }
  int CarrierPollMs() const override { return transport_->CarrierPollMs(); }
  void Release() override { transport_->Release(); }

 private:
  LineBackend* transport_ = nullptr;
  TelnetDecoder decoder_;
  bool held_ = false;
  uint8_t heldByte_ = 0;
};

TelnetLine telnet;

}  // namespace

LineBackend* OpenTelnet(LineBackend* transport) {
  telnet.Open(transport);
  return &telnet;
}

}  // namespace platform
