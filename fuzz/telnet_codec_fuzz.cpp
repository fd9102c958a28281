// Fuzzes the telnet codec (platform/codec/telnet_codec.h) with arbitrary bytes
// from the peer, split into reads at arbitrary places.
//
// Input: byte 0 seeds the read sizes, the rest is what the peer sends.
// Checked, with every output buffer exactly as large as the header promises
// (so the address sanitizer sees any overrun):
// - the data are those of a reference model of the telnet rules, and do not
//   depend on how the bytes were split into reads;
// - a 255 in the data comes only from IAC IAC;
// - every answer is one whole IAC verb option, and two of our decoders that
//   answer each other fall silent within a few rounds (no negotiation loop);
// - encoding the data and decoding it again gives the data back, apart from
//   the LF or NUL behind a CR that the decoder drops by rule.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/codec/telnet_codec.h"

namespace {

using platform::TelnetDecoder;

void Fail(const char* what) {
  std::fprintf(stderr, "telnet codec: %s\n", what);
  std::abort();
}

using Bytes = std::vector<uint8_t>;

struct Decoded {
  Bytes data;
  Bytes replies;
};

// Decodes in reads of the sizes the seed gives, with buffers of exactly the
// promised room.
Decoded DecodeInReads(TelnetDecoder& decoder, const Bytes& in, uint32_t seed) {
  Decoded out;
  std::size_t at = 0;
  while (at < in.size()) {
    std::size_t n = 1 + seed % 7;
    if (seed & 0x100) n = in.size() - at;  // sometimes the whole rest at once
    seed = seed * 1103515245u + 12345u;
    if (n > in.size() - at) n = in.size() - at;
    auto data = std::make_unique<uint8_t[]>(n);
    auto replies = std::make_unique<uint8_t[]>(3 * n);
    platform::TelnetDecoded r =
        platform::TelnetDecode(decoder, in.data() + at, n, data.get(), replies.get());
    if (r.dataCount > n || r.replyCount > 3 * n) Fail("more output than the room promised");
    out.data.insert(out.data.end(), data.get(), data.get() + r.dataCount);
    out.replies.insert(out.replies.end(), replies.get(), replies.get() + r.replyCount);
    at += n;
  }
  return out;
}

// The data a telnet peer's bytes carry: IAC IAC is 255, IAC with a verb and
// an option, IAC SB ... IAC SE and other IAC commands are no data; a command
// inside a subnegotiation ends it; an LF or NUL right behind a CR is dropped.
Bytes ModelData(const Bytes& in) {
  enum { kData, kIac, kOption, kSb, kSbIac } state = kData;
  Bytes data;
  bool afterCr = false;
  auto emit = [&](uint8_t b) {
    data.push_back(b);
    afterCr = b == 13;
  };
  for (uint8_t b : in) {
    switch (state) {
      case kData:
        if (b == 255) {
          state = kIac;
        } else if (afterCr && (b == 10 || b == 0)) {
          afterCr = false;
        } else {
          emit(b);
        }
        break;
      case kSbIac:
        if (b == 240) {
          state = kData;
          break;
        }
        if (b == 255) {
          state = kSb;
          break;
        }
        [[fallthrough]];
      case kIac:
        state = kData;
        if (b == 255) {
          emit(255);
        } else if (b >= 251) {
          state = kOption;
        } else if (b == 250) {
          state = kSb;
        }
        break;
      case kOption:
        state = kData;
        break;
      case kSb:
        if (b == 255) state = kSbIac;
        break;
    }
  }
  return data;
}

// How many IAC IAC pairs stand in the bytes, counted without overlap.
std::size_t IacPairs(const Bytes& in) {
  std::size_t pairs = 0;
  for (std::size_t i = 0; i + 1 < in.size(); ++i) {
    if (in[i] == 255 && in[i + 1] == 255) {
      ++pairs;
      ++i;
    }
  }
  return pairs;
}

void CheckReplies(const Bytes& replies) {
  if (replies.size() % 3 != 0) Fail("an answer that is not IAC verb option");
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    if (replies[i] != 255 || replies[i + 1] < 251) Fail("an answer that is not IAC verb option");
  }
}

// The LF or NUL behind a CR is dropped by the decoder's rule.
Bytes WithoutCrPartners(const Bytes& in) {
  Bytes out;
  bool afterCr = false;
  for (uint8_t b : in) {
    if (afterCr && (b == 10 || b == 0)) {
      afterCr = false;
      continue;
    }
    out.push_back(b);
    afterCr = b == 13;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const uint32_t seed = bytes[0] * 2654435761u;
  const Bytes in(bytes + 1, bytes + size);

  auto whole = std::make_unique<TelnetDecoder>();
  Decoded once = DecodeInReads(*whole, in, 0x100);
  auto split = std::make_unique<TelnetDecoder>();
  Decoded pieces = DecodeInReads(*split, in, seed);
  if (once.data != pieces.data || once.replies != pieces.replies) {
    Fail("the result depends on how the bytes were split into reads");
  }
  if (once.data != ModelData(in)) Fail("data differ from the model");
  std::size_t ones = 0;
  for (uint8_t b : once.data) ones += b == 255;
  if (ones > IacPairs(in)) Fail("a 255 in the data that no IAC IAC sent");
  CheckReplies(once.replies);

  // Two of our decoders answering each other must fall silent. Ours keeps
  // the options it agreed to, but not a command the input left unfinished:
  // the peer would finish that before it answers.
  auto peer = std::make_unique<TelnetDecoder>();
  auto ours = std::make_unique<TelnetDecoder>(*whole);
  ours->phase = TelnetDecoder::Phase::kData;
  Bytes toPeer = once.replies;
  TelnetDecoder* sides[2] = {peer.get(), ours.get()};
  for (int round = 0; !toPeer.empty(); ++round) {
    if (round > 2 * 2 * platform::kTelnetAnswersPerOption) Fail("a negotiation that never ends");
    Decoded answer = DecodeInReads(*sides[round % 2], toPeer, seed);
    if (!answer.data.empty()) Fail("answers carried data");
    CheckReplies(answer.replies);
    toPeer = answer.replies;
  }

  // Round trip of data through the encoder.
  auto encoded = std::make_unique<uint8_t[]>(2 * in.size());
  std::size_t n = platform::TelnetEncode(in.data(), in.size(), encoded.get());
  if (n > 2 * in.size()) Fail("encoding grew more than twice");
  Bytes wire(encoded.get(), encoded.get() + n);
  auto fresh = std::make_unique<TelnetDecoder>();
  Decoded back = DecodeInReads(*fresh, wire, seed);
  if (back.data != WithoutCrPartners(in)) Fail("data do not survive encoding and decoding");
  if (!back.replies.empty()) Fail("encoded data were taken as negotiation");
  return 0;
}
