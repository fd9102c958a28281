// The trial host's command line: where it listens, the door directory it
// serves, the work directory for its nodes, the programs it runs, and how it
// hands each caller to the door: as now with the host files alone, or as a
// board that writes a drop file and starts the door through the bridge, and
// with the caller's characters as they are or translated for a UTF-8
// terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/tools/drop_kinds.h"
#include "trialhost/host_failure.h"

namespace trialhost {

// How the caller reaches a door started through the bridge (--handover).
enum class Handover : uint8_t {
  kSocket,   // the caller's socket, inherited
  kStdio,    // the caller's socket as the door's standard input and output
  kConnect,  // the door connects to a port of the host's, which relays
};

// What the caller's terminal speaks (--caller-charset).
enum class CallerCharset : uint8_t {
  kCp437,  // the door's own bytes, as BBS terminals expect
  kUtf8,   // translated both ways by the host
};

struct HostOptions {
  std::string address = "127.0.0.1";
  uint16_t port = 2323;  // 0: any free port, shown when listening starts
  std::string doorDir = ".";
  std::string workDir = "trialhost-work";
  std::string doorProgram;                     // empty: "door" beside the trial host
  std::string pickerProgram;                   // empty: "picker" beside the trial host
  std::string recentTemplate;                  // empty: no recent wall after the calls
  std::optional<platform::DropKind> dropFile;  // none: no drop file, the door started directly
  Handover handover = Handover::kSocket;
  std::string bridgeProgram;  // empty: "bridge" beside the trial host
  CallerCharset callerCharset = CallerCharset::kCp437;
};

struct OptionsResult {
  HostOptions options;
  bool help = false;
  Failure failure;  // kBadCommandLine when set
};

extern const char kHostUsage[];

// Parses the arguments after the program name; "--name value" and
// "--name=value" are both accepted.
OptionsResult ParseHostOptions(std::span<const std::string_view> args);

}  // namespace trialhost
