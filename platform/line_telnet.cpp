// A telnet line: another line (usually an inherited socket) with the telnet
// codec between it and the kit, so the kit sees only the caller's bytes and
// its own bytes reach the caller unchanged. Answers to the peer's
// negotiation go out at once, ahead of the data still held for sending.
#include "platform/line_backend.h"
#include "platform/telnet_codec.h"

namespace platform {
namespace {

// Bytes taken from the transport or handed to it in one go.
constexpr std::size_t kChunk = 512;

class TelnetLine final : public LineBackend {
 public:
  void Open(LineBackend* transport) {
    transport_ = transport;
    decoder_ = TelnetDecoder{};
  }

  LineRead ReadWaiting(uint8_t* buffer, std::size_t size) override {
    uint8_t raw[kChunk];
    uint8_t replies[3 * kChunk];
    if (size > kChunk) size = kChunk;
    LineRead got = transport_->ReadWaiting(raw, size);
    TelnetDecoded decoded = TelnetDecode(decoder_, raw, got.count, buffer, replies);
    if (decoded.replyCount > 0 && !transport_->WriteAll(replies, decoded.replyCount, -1)) {
      got.hungUp = true;
    }
    return {decoded.dataCount, got.hungUp};
  }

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

  bool CarrierPresent() override { return transport_->CarrierPresent(); }
  int WaitHandle() const override { return transport_->WaitHandle(); }
  void Release() override { transport_->Release(); }

 private:
  LineBackend* transport_ = nullptr;
  TelnetDecoder decoder_;
};

TelnetLine telnet;

}  // namespace

LineBackend* OpenTelnet(LineBackend* transport) {
  telnet.Open(transport);
  return &telnet;
}

}  // namespace platform
