// The door's node, port, line and connect speed for a call; see call_plan.h.
#include "bridge/call_plan.h"

#include <climits>

namespace bridge {
namespace {

PlanResult Refused(ExitCode code, std::string message) {
  PlanResult result;
  result.failure = {code, std::move(message)};
  return result;
}

// The handle (at most INT_MAX) as a descriptor the door can take, or the
// reason it is none. `origin` says where it came from, for the message.
Failure CheckHandle(uint32_t handle, const std::string& origin, bool serial, HandleProbe probe) {
  const HandleKind kind = probe(static_cast<int>(handle));
  const std::string named = "the handle " + std::to_string(handle) + " (" + origin + ")";
  if (kind == HandleKind::kNotOpen) {
    return {ExitCode::kBadHandle,
            named + " is not an open descriptor: the board must leave the caller's " +
                (serial ? "serial line" : "socket") + " open for its door"};
  }
  if (serial && kind != HandleKind::kTerminal) {
    return {ExitCode::kBadHandle, named + " is not a serial line (no terminal device)"};
  }
  return {};
}

std::string SocketLine(uint32_t handle, bool raw) {
  return (raw ? "fd:" : "telnet:") + std::to_string(handle);
}

}  // namespace

uint16_t ConnectSpeedWord(uint32_t speed, bool remote) {
  if (!remote) return 0;
  if (speed == 0) return kStandInSpeed;
  return speed > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(speed);
}

PlanResult PlanCall(const DropFile& drop, const BridgeOptions& options, HandleProbe probe) {
  PlanResult result;
  CallPlan& plan = result.plan;
  plan.node = drop.node;
  plan.caller = drop.caller;
  plan.port = drop.comPort > 0 ? drop.comPort : 1;
  plan.idleSeconds = options.idleSeconds;
  plan.timeLeftSeconds = drop.timeLeftSeconds;
  bool remote = true;
  bool socketHandle = false;
  switch (options.handover) {
    case Handover::kStdio:
      plan.line = "none";
      plan.consoleIsCaller = true;
      remote = false;
      break;
    case Handover::kConnect:
      plan.line = "tcp:" + options.connect;
      break;
    case Handover::kHandle: {
      const auto handle = static_cast<uint32_t>(options.handle);
      if (Failure f = CheckHandle(handle, "--handle", false, probe); f.Failed()) return {{}, f};
      plan.line = SocketLine(handle, options.raw);
      socketHandle = true;
      break;
    }
    case Handover::kDropFile:
      switch (drop.line) {
        case DropLine::kLocal:
          plan.line = "none";
          remote = false;
          break;
        case DropLine::kComPort:
          plan.line = options.serialDevice;
          if (plan.line.empty()) {
            // Telnet boards write COM1 too; said aloud, so that a door
            // waiting on the machine's own serial console is not a mystery.
            plan.line = "/dev/ttyS" + std::to_string(drop.comPort - 1);
            plan.notice = std::string(KindLabel(drop.kind)) + " names COM" +
                          std::to_string(drop.comPort) + ", so the door's line is " + plan.line +
                          " (a telnet caller's socket needs --handle N, another device --serial)";
          }
          break;
        case DropLine::kSerialHandle:
        case DropLine::kTelnetHandle: {
          const bool serial = drop.line == DropLine::kSerialHandle;
          if (!drop.handle) {
            return Refused(ExitCode::kBadValue,
                           std::string(KindLabel(drop.kind)) +
                               " line 2, the handle, is not a number: " + drop.handleText);
          }
          const std::string origin = std::string(KindLabel(drop.kind)) + " line 2";
          // A number past every descriptor is quoted as given: the parsed
          // value of a longer one is not the number the board wrote.
          if (*drop.handle > INT_MAX) {
            return Refused(
                ExitCode::kBadValue,
                origin + ", the handle, is out of range (no descriptor): " + drop.handleText);
          }
          if (Failure f = CheckHandle(*drop.handle, origin, serial, probe); f.Failed())
            return {{}, f};
          // A terminal descriptor is the door's serial line with its DCD.
          plan.line =
              serial ? "fd:" + std::to_string(*drop.handle) : SocketLine(*drop.handle, options.raw);
          socketHandle = !serial;
          break;
        }
      }
      break;
  }
  if (options.raw && !socketHandle) {
    return Refused(ExitCode::kUsage,
                   "--raw is for a socket handle (DOOR32.SYS line type 2, or --handle)");
  }
  plan.connectSpeed = ConnectSpeedWord(drop.speed, remote);
  return result;
}

}  // namespace bridge
