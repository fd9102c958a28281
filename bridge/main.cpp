// bridge: started by a board in place of the door. It reads the board's drop
// file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF), writes the host files the door
// reads into a directory of the call's own beside it, chooses the door's line, and
// replaces itself with the door. A call it cannot hand over is refused with
// one line on standard error and an exit code of its own (bridge_failure.h),
// and the door is not started.
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "bridge/bridge_failure.h"
#include "bridge/bridge_options.h"
#include "bridge/call_input.h"
#include "bridge/call_plan.h"
#include "bridge/door_launch.h"
#include "bridge/drop_file.h"
#include "bridge/host_files.h"
#include "platform/tools/program_info.h"
#include "platform/tools/tool_failure.h"

namespace {

using namespace bridge;

const platform::ProgramInfo kBridgeInfo = {
    "pelnix-bridge",
    "starts the door from a DOOR32.SYS, DOOR.SYS or DORINFOn.DEF drop file",
    kBridgeUsage,
};

}  // namespace

int main(int argc, char** argv) {
  if (platform::StartProgram(argc, argv, kBridgeInfo)) return 0;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const OptionsResult parsed = ParseBridgeOptions(args);
  if (parsed.failure.Failed()) return platform::ReportFailure(parsed.failure, kBridgeUsage);
  const BridgeOptions& options = parsed.options;

  Failure failure;
  const std::string door = FindDoor(options.doorProgram, failure);
  if (failure.Failed()) return platform::ReportFailure(failure);
  const DropBytes dropBytes = ReadDropFile(options.dropFile);
  if (dropBytes.failure.Failed()) return platform::ReportFailure(dropBytes.failure);
  const DropParse drop = ParseDropFile(dropBytes.bytes, BaseNameOf(options.dropFile), options.type);
  if (drop.failure.Failed()) return platform::ReportFailure(drop.failure);
  const PlanResult planned = PlanCall(drop.drop, options, ProbeHandle);
  if (planned.failure.Failed()) return platform::ReportFailure(planned.failure);
  const CallPlan& plan = planned.plan;
  // The call directory's lock stays open into the door, which holds it for
  // the call.
  const HostFiles files = PrepareHostFiles(DirectoryOf(options.dropFile), plan.node, getpid(),
                                           plan.connectSpeed, options.raDir, options.exitInfoDir);
  if (files.failure.Failed()) return platform::ReportFailure(files.failure);
  if (!plan.notice.empty()) std::fprintf(stderr, "pelnix-bridge: %s\n", plan.notice.c_str());
  return platform::ReportFailure(
      ExecDoor(LaunchFor(plan, door, files.raDir, files.exitInfoDir, options.doorDir)));
}
