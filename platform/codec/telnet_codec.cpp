// The telnet decoder and encoder of telnet_codec.h.
#include "platform/codec/telnet_codec.h"

namespace platform {
namespace {

// The door echoes what the caller types, sends 8-bit screens and never
// sends go-ahead, so it can honestly enable these on its own side.
bool WeAccept(uint8_t option) {
  return option == kTelnetOptionBinary || option == kTelnetOptionEcho ||
         option == kTelnetOptionSuppressGoAhead;
}

// The peer's echo would double every character the door echoes.
bool TheyMay(uint8_t option) {
  return option == kTelnetOptionBinary || option == kTelnetOptionSuppressGoAhead;
}

struct Replies {
  uint8_t* out;
  std::size_t count = 0;
  void Add(uint8_t verb, uint8_t option) {
    out[count++] = kTelnetIac;
    out[count++] = verb;
    out[count++] = option;
  }
};

// Moves one side's option to `wanted`, answering only when that changes it.
// Answering every change is not enough against a peer that flips an option
// back and forth, or takes our answers for requests: past the budget a
// change is only recorded.
void MoveOption(TelnetOptionState& state, uint8_t& answered, bool wanted, uint8_t yes, uint8_t no,
                uint8_t option, Replies& replies) {
  TelnetOptionState next = wanted ? TelnetOptionState::kEnabled : TelnetOptionState::kDisabled;
  if (state == next) return;
  state = next;
  if (answered >= kTelnetAnswersPerOption) return;
  ++answered;
  replies.Add(wanted ? yes : no, option);
}

void Negotiate(TelnetDecoder& d, uint8_t option, Replies& replies) {
  switch (d.verb) {
    case kTelnetDo:
      MoveOption(d.ours[option], d.oursAnswered[option], WeAccept(option), kTelnetWill, kTelnetWont,
                 option, replies);
      break;
    case kTelnetDont:
      MoveOption(d.ours[option], d.oursAnswered[option], false, kTelnetWill, kTelnetWont, option,
                 replies);
      break;
    case kTelnetWill:
      MoveOption(d.theirs[option], d.theirsAnswered[option], TheyMay(option), kTelnetDo,
                 kTelnetDont, option, replies);
      break;
    default:  // WONT
      MoveOption(d.theirs[option], d.theirsAnswered[option], false, kTelnetDo, kTelnetDont, option,
                 replies);
      break;
  }
}

}  // namespace

int TelnetDecodeByte(TelnetDecoder& d, uint8_t b, uint8_t* replyBytes, std::size_t& replyCount) {
  using Phase = TelnetDecoder::Phase;
  Replies replies{replyBytes};
  int data = -1;
  switch (d.phase) {
    case Phase::kData:
      if (b == kTelnetIac) {
        d.phase = Phase::kCommand;
      } else {
        data = b;
      }
      break;
    case Phase::kSubnegotiationIac:
      if (b == kTelnetSe) {
        d.phase = Phase::kData;
        break;
      }
      if (b == kTelnetIac) {
        d.phase = Phase::kSubnegotiation;
        break;
      }
      // A command inside a subnegotiation ends it: a peer that never sends
      // IAC SE must not swallow the rest of the call.
      [[fallthrough]];
    case Phase::kCommand:
      d.phase = Phase::kData;
      if (b == kTelnetIac) {
        data = b;
      } else if (b >= kTelnetWill) {
        d.verb = b;
        d.phase = Phase::kOption;
      } else if (b == kTelnetSb) {
        d.phase = Phase::kSubnegotiation;
      }
      break;
    case Phase::kOption:
      Negotiate(d, b, replies);
      d.phase = Phase::kData;
      break;
    case Phase::kSubnegotiation:
      if (b == kTelnetIac) d.phase = Phase::kSubnegotiationIac;
      break;
  }
  replyCount += replies.count;
  return data;
}

TelnetDecoded TelnetDecode(TelnetDecoder& d, const uint8_t* in, std::size_t size, uint8_t* data,
                           uint8_t* replies) {
  TelnetDecoded out;
  for (std::size_t i = 0; i < size; ++i) {
    int b = TelnetDecodeByte(d, in[i], replies + out.replyCount, out.replyCount);
    if (b >= 0 && !d.enter.DropsPartner(static_cast<uint8_t>(b))) {
      data[out.dataCount++] = static_cast<uint8_t>(b);
    }
  }
  return out;
}

std::size_t TelnetEncode(const uint8_t* in, std::size_t size, uint8_t* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < size; ++i) {
    out[n++] = in[i];
    if (in[i] == kTelnetIac) out[n++] = kTelnetIac;
  }
  return n;
}

}  // namespace platform
