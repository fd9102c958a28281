// The door's start for each handover; see door_plan.h.
#include "trialhost/door_plan.h"

namespace trialhost {

std::optional<RelayMode> RelayFor(const HostOptions& options) {
  const bool translate = options.callerCharset == CallerCharset::kUtf8;
  if (DoorConnectsToHost(options)) return RelayMode{false, translate};
  if (!translate) return std::nullopt;
  // Standard input and output carry no telnet; a socket pair as the door's
  // line does.
  return RelayMode{!DoorConsoleIsCaller(options), true};
}

std::vector<int> CallerDescriptors(const HostOptions& options) {
  if (DoorConsoleIsCaller(options)) return {0, 1};
  if (DoorConnectsToHost(options)) return {};
  return {kLineDescriptor};
}

bool DoorConsoleIsCaller(const HostOptions& options) {
  return options.dropFile && options.handover == Handover::kStdio;
}

bool DoorConnectsToHost(const HostOptions& options) {
  return options.dropFile && options.handover == Handover::kConnect;
}

platform::ChildPlan DoorPlan(const HostPaths& paths, const HostOptions& options, uint8_t node,
                             const DoorCall& call) {
  platform::ChildPlan plan;
  plan.directory = paths.NodeDir(node);
  if (!options.dropFile) {
    plan.program = paths.doorProgram;
    plan.args = {std::to_string(node), "1", paths.NodeDir(node), paths.doorDir};
    plan.environment = DoorEnvironment(
        {"RA=" + paths.raDir, "FOSSIL_COM1=telnet:" + std::to_string(kLineDescriptor)});
    return plan;
  }
  // The bridge sets RA and the line's variable itself, from the drop file.
  plan.program = paths.bridgeProgram;
  plan.environment = DoorEnvironment({});
  switch (options.handover) {
    case Handover::kSocket:
      // DOOR32.SYS names the socket's handle; the other two have no line for it.
      if (*options.dropFile != platform::DropKind::kDoor32) {
        plan.args = {"--handle", std::to_string(kLineDescriptor)};
      }
      break;
    case Handover::kStdio:
      plan.args = {"--stdio"};
      break;
    case Handover::kConnect:
      plan.args = {"--connect", "127.0.0.1:" + std::to_string(call.connectPort)};
      break;
  }
  plan.args.insert(plan.args.end(), {"--door", paths.doorProgram, call.dropFile, paths.doorDir});
  return plan;
}

std::vector<std::string> DoorEnvironment(const std::vector<std::string>& add) {
  return platform::InheritedEnvironment({"RA", "FOSSIL_COM*"}, add);
}

}  // namespace trialhost
