// The door's command line, environment and exec; see door_launch.h.
#include "bridge/door_launch.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/tools/program_path.h"

namespace bridge {

// Turns a call plan into the door's arguments and environment as plain data, settles which program
// to run, and finally replaces the process with it. LaunchFor touches nothing in the system, so
// its result can be compared as it is; ExecDoor is the step that applies it. FindDoor decides its
// result by failure.Failed(), so the failure passed in has to be unset, or even a runnable door
// comes back as "".
DoorLaunch LaunchFor(const CallPlan& plan, const std::string& program, const std::string& raDir,
                     const std::string& exitInfoDir, const std::string& doorDir) {
  DoorLaunch launch;
  launch.program = program;
  launch.args = {std::to_string(plan.node), std::to_string(plan.port), exitInfoDir, doorDir};
  launch.environment = {{"RA", raDir}, {"FOSSIL_COM" + std::to_string(plan.port), plan.line}};
  // The caller's terminal gets the door's CP437 bytes untranslated.
  if (plan.consoleIsCaller) launch.environment.emplace_back("PELNIX_LOCAL_CHARSET", "cp437");
  // The door logs the caller under this name.
  if (!plan.caller.empty()) launch.environment.emplace_back("PELNIX_CALLER", plan.caller);
  // Tests whether a limit is present, not its value: a limit of 0 is still passed on as "0".
  if (plan.idleSeconds) {
    launch.environment.emplace_back("PELNIX_IDLE_SECONDS", std::to_string(*plan.idleSeconds));
  }
  // Here 0 itself means that no time is known, so the variable is left out.
  if (plan.timeLeftSeconds != 0) {
    launch.environment.emplace_back("PELNIX_TIME_LEFT_SECONDS",
                                    std::to_string(plan.timeLeftSeconds));
  }
  return launch;
}

std::string FindDoor(const std::string& given, Failure& failure) {
  const std::string program = given.empty() ? platform::ProgramBesideSelf("door") : given;
  if (program.empty()) {
    failure = {ExitCode::kNoDoor,
               "no door or pelnix-door beside the bridge (give its path with --door)"};
  } else if (access(program.c_str(), X_OK) != 0) {
    failure = {ExitCode::kNoDoor, "the door " + program + " is not there or not runnable"};
  }
  return failure.Failed() ? std::string() : program;
}

Failure ExecDoor(const DoorLaunch& launch) {
  for (const auto& [name, value] : launch.environment) {
    if (setenv(name.c_str(), value.c_str(), 1) != 0) {
      return {ExitCode::kNoDoor, "cannot set " + name + ": " + std::strerror(errno)};
    }
  }
  // argv points into these copies, so texts must not change or go away before execv; the copies
  // also give the writable char* that execv asks for.
  std::vector<std::string> texts{launch.program};
  texts.insert(texts.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  execv(launch.program.c_str(), argv.data());
  return {ExitCode::kNoDoor,
          "cannot start the door " + launch.program + ": " + std::strerror(errno)};
}

}  // namespace bridge
