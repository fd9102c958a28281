// The trial host's command line: where it listens, the door directory it
// serves, the work directory for its nodes, and the two programs it runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trialhost {

struct HostOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 2323;  // 0: any free port, shown when listening starts
  std::string doorDir = ".";
  std::string workDir = "trialhost-work";
  std::string doorProgram;    // empty: "door" beside the trial host
  std::string pickerProgram;  // empty: "picker" beside the trial host
};

struct OptionsResult {
  HostOptions options;
  bool help = false;
  std::string error;  // empty when the command line was good
};

extern const char kHostUsage[];

// Parses the arguments after the program name; "--name value" and
// "--name=value" are both accepted.
OptionsResult ParseHostOptions(std::span<const std::string_view> args);

}  // namespace trialhost
