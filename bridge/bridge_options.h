// The bridge's command line: BRIDGE [options] DROPFILE DOORDIR/. The options
// say how the board hands the caller over when the drop file alone does not
// (a socket handle on the command line, standard input and output, a TCP port
// to connect back to, a raw socket), which device a COMn is, which door to
// start, and existing host files to use instead of writing them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/bridge_failure.h"
#include "bridge/drop_file.h"

namespace bridge {

// How the caller reaches the door.
enum class Handover : uint8_t {
  kDropFile,  // as the drop file says
  kHandle,    // --handle N: an inherited socket named on the command line
  kStdio,     // --stdio: the board pumps the caller through standard input and output
  kConnect,   // --connect HOST:PORT: the door connects back to the board
};

struct BridgeOptions {
  std::optional<DropKind> type;  // --type; none: from the name and the lines
  Handover handover = Handover::kDropFile;
  int handle = -1;           // kHandle
  std::string connect;       // kConnect: HOST:PORT
  bool raw = false;          // --raw: the socket speaks no telnet
  std::string serialDevice;  // --serial: the device of a COMn; "" is /dev/ttyS<n-1>
  std::string doorProgram;   // --door; "" is door or pelnix-door beside the bridge
  std::string raDir;         // --ra: where an existing CONFIG.RA is, with its closing '/'
  std::string exitInfoDir;   // --exitinfo: where an existing EXITINFO.BBS is, likewise
  std::optional<uint32_t> idleSeconds;  // --idle: the door's idle limit; none: the door's own
  std::string dropFile;
  std::string doorDir;  // with its closing '/'
};

struct OptionsResult {
  BridgeOptions options;
  Failure failure;  // ExitCode::kUsage when set
};

// The command line and its options, one per line, for --help.
extern const char kBridgeUsage[];

// Parses the arguments after the program's name; "--name value" and
// "--name=value" are both taken, options may stand before or between the two
// paths, and "--" ends them.
OptionsResult ParseBridgeOptions(std::span<const std::string_view> args);

}  // namespace bridge
