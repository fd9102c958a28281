// The call's limits on the entry field; see call_limits.h.
#include "door/call_limits.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/short_text.h"
#include "common/text_to_number.h"
#include "doorkit/door_state.h"
#include "platform/seam/platform.h"

namespace {

constexpr char kIdleVariable[] = "PELNIX_IDLE_SECONDS";
constexpr char kTimeLeftVariable[] = "PELNIX_TIME_LEFT_SECONDS";
constexpr uint64_t kMsPerSecond = 1000;

// The whole number of seconds the text holds, or none.
std::optional<int32_t> Seconds(std::string_view text) {
  // The length is tested before the ShortText is built, so an overlong value gives none instead of
  // reaching the conversion.
  if (text.empty() || text.size() > ShortText::kMaxLength) return std::nullopt;
  const NumberResult n = TextToNumber(ShortText(text));
  // A failed conversion carries the value 0, which for the idle limit would mean no limit at all;
  // the position tells it from a real "0".
  if (n.errorPosition != 0) return std::nullopt;
  return n.value;
}

}  // namespace

void ReadCallLimits() {
  const uint64_t now = platform::ThePlatform().clock->MonotonicMs();

  uint64_t idleSeconds = kDefaultIdleSeconds;
  // An empty value skips the block and keeps the default without a note.
  if (std::string_view text = platform::EnvironmentValue(kIdleVariable); !text.empty()) {
    const std::optional<int32_t> given = Seconds(text);
    if (given && *given >= 0) {
      idleSeconds = static_cast<uint64_t>(*given);
    } else {
      platform::TheFiles().ReportNote(std::string(kIdleVariable) + "=" + std::string(text) +
                                      " is not a whole number of seconds, 0 or more; keeping " +
                                      std::to_string(kDefaultIdleSeconds));
    }
  }
  DoorState.IdleLimitMs = idleSeconds * kMsPerSecond;

  const std::optional<int32_t> left = Seconds(platform::EnvironmentValue(kTimeLeftVariable));
  // TimeUpAtMs is a point on the monotonic clock, not a duration: "600" read at 7000 ms gives
  // 607000. 0 stands for no time limit, and unlike the idle limit a text that does not convert
  // ends there without a note.
  DoorState.TimeUpAtMs = left && *left > 0 ? now + static_cast<uint64_t>(*left) * kMsPerSecond : 0;
}

// Reads what the last entry field left in DoorState, so it has to run after EditLine; DoorMain
// calls it directly afterwards.
void ReportFieldTimeOut() {
  switch (DoorState.EditEndedBy) {
    case EditEndCause::kIdle:
      platform::TheFiles().ReportNote("the caller was idle for " +
                                      std::to_string(DoorState.IdleLimitMs / kMsPerSecond) +
                                      " seconds: the entry field ended, nothing saved");
      break;
    case EditEndCause::kTimeUp:
      platform::TheFiles().ReportNote(
          "the caller's time on the board ran out: the entry field ended, "
          "nothing saved");
      break;
    case EditEndCause::kKey:
      break;
  }
}

// The cause alone decides the result and the entry itself is not looked at, so the caller must
// know that it is empty, as DoorMain does before it calls.
CallOutcome EmptyFieldOutcome() {
  switch (DoorState.EditEndedBy) {
    case EditEndCause::kIdle:
      return CallOutcome::kIdle;
    case EditEndCause::kTimeUp:
      return CallOutcome::kTimeUp;
    case EditEndCause::kKey:
      break;
  }
  return CallOutcome::kNothing;
}
