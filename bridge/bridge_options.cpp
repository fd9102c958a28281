// Command-line parsing of the bridge; see bridge_options.h.
#include "bridge/bridge_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include "platform/line/line_choice.h"
#include "platform/tools/door_names.h"

namespace bridge {

// Turns the arguments into a BridgeOptions or one usage failure. A single pass from left to right
// checks and stores the options as they come and keeps the paths in order. What depends on the
// whole line waits until after the pass: the number of paths, the door directory, then the options
// that exclude each other. The first fault found ends the parse, so a line with several faults
// reports one.
const char kBridgeUsage[] =
    "usage: pelnix-bridge [options] DROPFILE DOORDIR/\n"
    "  DROPFILE             this call's DOOR32.SYS, DOOR.SYS or DORINFOn.DEF\n"
    "  DOORDIR              the directory of pelnix.ctl, pelnix.ans and pelnix.dat\n"
    "  --type TYPE          the drop file's kind: door32, doorsys or dorinfo\n"
    "  --handle N           the caller's telnet socket is descriptor N\n"
    "  --raw                the caller's socket speaks no telnet\n"
    "  --stdio              the caller is on standard input and output\n"
    "  --connect HOST:PORT  the door connects to the board's port for its caller\n"
    "  --serial DEVICE      the drop file's COMn device (default /dev/ttyS<n-1>)\n"
    "  --door PATH          the door (default: door or pelnix-door beside this)\n"
    "  --ra DIR             use the board's CONFIG.RA in DIR, write none\n"
    "  --exitinfo DIR       use the board's EXITINFO.BBS in DIR, write none\n"
    "  --idle SECONDS       end the entry field after this long without a key; 0: never\n";

namespace {

// A name added here needs its own branch in ParseBridgeOptions: the last branch takes whatever is
// left as --exitinfo.
constexpr std::string_view kValueOptions[] = {"--type", "--handle", "--connect",  "--serial",
                                              "--door", "--ra",     "--exitinfo", "--idle"};

OptionsResult Refused(std::string message) {
  // Starts from a fresh result, so options stored before the fault do not reach the caller.
  OptionsResult result;
  result.failure = {ExitCode::kUsage, std::move(message)};
  return result;
}

// A whole number of 0 or more, as a descriptor or a count of seconds.
std::optional<int> Descriptor(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must reach the end of the text: "5m" stops at the m and is refused, as are an empty
  // text and a number too large for int. "-1" parses and falls to the sign check.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The checks that need every option: one handover, and --raw with a socket.
std::string Conflict(const BridgeOptions& o, int handovers) {
  // The count is of options given, not of kinds, so --handle twice is refused too.
  if (handovers > 1) return "--handle, --stdio and --connect each name a handover: give one";
  // --raw still passes without a handover option, since the drop file may then name the socket.
  if (o.raw && (o.handover == Handover::kStdio || o.handover == Handover::kConnect)) {
    return "--raw is for a socket handle, not for --stdio or --connect";
  }
  if (o.handover == Handover::kStdio && !o.exitInfoDir.empty()) {
    return "--stdio is a local call with its own EXITINFO.BBS: --exitinfo cannot go with it";
  }
  return {};
}

}  // namespace

OptionsResult ParseBridgeOptions(std::span<const std::string_view> args) {
  OptionsResult result;
  BridgeOptions& o = result.options;
  std::vector<std::string_view> paths;
  int handovers = 0;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (optionsEnded || !name.starts_with("--")) {
      paths.push_back(name);
      continue;
    }
    // Tested ahead of the value options, or "--" would be refused as unknown. A second "--" counts
    // as a path.
    if (name == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string_view> given;
    // Splits at the first '=', so a value may hold more of them. "--door=" leaves `given` set but
    // empty, which keeps the next argument from being taken as its value.
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      given = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (name == "--raw" || name == "--stdio") {
      if (given) return Refused(std::string(name) + " takes no value");
      if (name == "--raw") {
        o.raw = true;
      } else {
        o.handover = Handover::kStdio;
        ++handovers;
      }
      continue;
    }
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) ==
        std::end(kValueOptions)) {
      return Refused("unknown option " + std::string(name));
    }
    // Takes the next argument whatever it looks like: "--handle -1" gets as far as the number
    // check, and "--door --raw" names a door called --raw.
    if (!given && i + 1 < args.size()) given = args[++i];
    if (!given) return Refused(std::string(name) + " needs a value");
    const std::string_view value = *given;
    if (value.empty()) return Refused(std::string(name) + " needs a value");
    const std::string text(value);
    if (name == "--type") {
      o.type = KindFromTypeName(value);
      if (!o.type) return Refused("--type takes door32, doorsys or dorinfo, not " + text);
    } else if (name == "--handle") {
      const std::optional<int> fd = Descriptor(value);
      if (!fd) return Refused("--handle takes a descriptor number, not " + text);
      o.handle = *fd;
      o.handover = Handover::kHandle;
      ++handovers;
    } else if (name == "--connect") {
      // The line parser only checks the address, under the "tcp:" it expects; the option keeps the
      // text as typed.
      const platform::LineChoice choice = platform::ParseLineChoice("tcp:" + text, 1);
      if (choice.kind != platform::LineChoice::Kind::kTcp) {
        return Refused("--connect takes HOST:PORT ([ADDRESS]:PORT for IPv6), not " + text + ": " +
                       choice.error);
      }
      o.connect = text;
      o.handover = Handover::kConnect;
      ++handovers;
    } else if (name == "--serial") {
      if (!value.starts_with('/')) return Refused("--serial takes a device path, not " + text);
      o.serialDevice = text;
    } else if (name == "--idle") {
      const std::optional<int> seconds = Descriptor(value);
      if (!seconds) return Refused("--idle takes a whole number of seconds, not " + text);
      // The cast loses nothing, as Descriptor lets no negative through. 0 is stored as a value,
      // apart from an option not given.
      o.idleSeconds = static_cast<uint32_t>(*seconds);
    } else if (name == "--door") {
      o.doorProgram = text;
    } else {
      const bool ra = name == "--ra";
      std::string& dir = ra ? o.raDir : o.exitInfoDir;
      // The slash goes on before the check, so the name is judged at its full length.
      dir = platform::WithClosingSlash(value);
      if (std::string problem = platform::DoorNameProblem(dir, ra ? "CONFIG.RA" : "EXITINFO.BBS");
          !problem.empty()) {
        return Refused(problem);
      }
    }
  }
  // Counted after the pass because options may also follow the paths.
  if (paths.size() != 2) return Refused("give the drop file and the door directory");
  o.dropFile = paths[0];
  o.doorDir = platform::WithClosingSlash(paths[1]);
  if (std::string problem = platform::DoorNameProblem(o.doorDir, "pelnix.ctl"); !problem.empty()) {
    return Refused(problem);
  }
  // Waits for the whole line, since --raw may stand before the handover it conflicts with.
  if (std::string conflict = Conflict(o, handovers); !conflict.empty()) {
    return Refused(conflict);
  }
  return result;
}

}  // namespace bridge
