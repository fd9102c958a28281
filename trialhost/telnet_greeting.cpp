// Decoder of a telnet caller's answers to the character-mode offer, and of
// whatever options the caller's client asks for on its own: ECHO and
// SUPPRESS-GO-AHEAD are ours and stay as offered; every other option is
// refused once, which is all the door needs from a client.
#include "trialhost/telnet_greeting.h"

namespace trialhost {
namespace {

using platform::kTelnetDo;
using platform::kTelnetDont;
using platform::kTelnetIac;
using platform::kTelnetOptionEcho;
using platform::kTelnetOptionSuppressGoAhead;
using platform::kTelnetSb;
using platform::kTelnetSe;
using platform::kTelnetWill;
using platform::kTelnetWont;

void Answer(GreetingStep& step, uint8_t verb, uint8_t option) {
  step.answers.insert(step.answers.end(), {kTelnetIac, verb, option});
}

void TakeOption(uint8_t verb, uint8_t option, GreetingState& state, GreetingStep& step) {
  const bool ours = option == kTelnetOptionEcho || option == kTelnetOptionSuppressGoAhead;
  if (ours && (verb == kTelnetDo || verb == kTelnetDont)) {
    // An answer to our offer: DO accepts, DONT refuses; neither is answered.
    const bool accepted = verb == kTelnetDo;
    if (option == kTelnetOptionEcho) {
      state.echoAnswered = true;
      state.echoAccepted = accepted;
    } else {
      state.suppressGoAheadAnswered = true;
      state.suppressGoAheadAccepted = accepted;
    }
    return;
  }
  if (verb == kTelnetDo && !state.declinedDo[option]) {
    state.declinedDo[option] = true;
    Answer(step, kTelnetWont, option);
  } else if (verb == kTelnetWill && !state.refusedWill[option]) {
    state.refusedWill[option] = true;
    Answer(step, kTelnetDont, option);
  }
  // WONT and DONT for options that are off already need no answer.
}

}  // namespace

GreetingStep ReadGreetingReplies(std::span<const uint8_t> bytes, GreetingState& state) {
  GreetingStep step;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] != kTelnetIac) {
      step.dataAhead = true;
      break;
    }
    if (at + 1 >= bytes.size()) {
      step.incomplete = true;
      break;
    }
    const uint8_t command = bytes[at + 1];
    if (command == kTelnetIac) {
      step.dataAhead = true;  // the byte 255, typed
      break;
    }
    if (command >= kTelnetWill && command <= kTelnetDont) {
      if (at + 2 >= bytes.size()) {
        step.incomplete = true;
        break;
      }
      TakeOption(command, bytes[at + 2], state, step);
      at += 3;
    } else if (command == kTelnetSb) {
      // Skip to IAC SE; an IAC IAC inside is an escaped 255 of the parameters.
      std::size_t end = at + 2;
      bool closed = false;
      while (end + 1 < bytes.size()) {
        if (bytes[end] == kTelnetIac && bytes[end + 1] == kTelnetSe) {
          closed = true;
          break;
        }
        end += bytes[end] == kTelnetIac ? 2 : 1;
      }
      if (!closed) {
        step.incomplete = true;
        break;
      }
      at = end + 2;
    } else {
      at += 2;  // NOP, GA and the other two-byte commands carry nothing for us
    }
  }
  step.consumed = at;
  return step;
}

bool GreetingAnswered(const GreetingState& state) {
  return state.echoAnswered && state.suppressGoAheadAnswered;
}

}  // namespace trialhost
