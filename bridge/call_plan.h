// What the door gets for a call: its node and port parameters, the line that
// FOSSIL_COM<port> names, and the connect speed its EXITINFO.BBS carries.
// Decided from the drop file and the handover the options name; the only
// look at the system is the probe of the caller's handle, which is passed in
// so that the rules can be tested without descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/bridge_failure.h"
#include "bridge/bridge_options.h"
#include "bridge/drop_file.h"

namespace bridge {

// A remote speed of 0 becomes this, so that the door sees a remote caller.
inline constexpr uint16_t kStandInSpeed = 38400;

enum class HandleKind : uint8_t { kNotOpen, kTerminal, kOther };
using HandleProbe = HandleKind (*)(int descriptor);

struct CallPlan {
  uint8_t node = 0;
  uint32_t port = 1;                    // the door's port parameter
  std::string line;                     // the value of FOSSIL_COM<port>
  uint16_t connectSpeed = 0;            // the first word of EXITINFO.BBS; 0 is a local call
  bool consoleIsCaller = false;         // --stdio: the local console is the caller's terminal
  std::string notice;                   // a line for the sysop before the door starts; "" for none
  std::optional<uint32_t> idleSeconds;  // PELNIX_IDLE_SECONDS; none: the door's own
  uint32_t timeLeftSeconds = 0;         // PELNIX_TIME_LEFT_SECONDS; 0: not set
  std::string caller;                   // PELNIX_CALLER, the name for the call log; "" for none
};

struct PlanResult {
  CallPlan plan;
  Failure failure;
};

// The connect speed word: 0 for a local call; for a remote one never 0 (a
// 0 is the stand-in) and at most 65535.
uint16_t ConnectSpeedWord(uint32_t speed, bool remote);

PlanResult PlanCall(const DropFile& drop, const BridgeOptions& options, HandleProbe probe);

}  // namespace bridge
