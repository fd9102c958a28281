// Command-line parsing of the trial host; see host_options.h.
#include "trialhost/host_options.h"

#include <charconv>
#include <utility>

namespace trialhost {

// Turns the argument list into a filled HostOptions in one pass from left to right, overwriting
// the defaults as options appear, so a repeated option keeps its last value. The pass stops at the
// first bad argument and hands back a failure worded for the user, with whatever was parsed before
// it still in the options. Rules that involve more than one option are checked after the pass, so
// the order of the arguments does not matter to them. The usage text is kept by hand beside the
// parser: a new option or changed default must be entered in both.
const char kHostUsage[] =
    "usage: pelnix-trialhost [options]\n"
    "  --address ADDR   address to listen on (default 127.0.0.1)\n"
    "  --port PORT      TCP port to listen on (default 2323; 0 picks a free one)\n"
    "  --door-dir DIR   the door directory: pelnix.ctl, .ans, .dat, .set (default .)\n"
    "  --work-dir DIR   where node directories and logs go (default trialhost-work)\n"
    "  --door PATH      the door program (default: door or pelnix-door beside trialhost)\n"
    "  --picker PATH    the picker program (default: picker or pelnix-picker beside it)\n"
    "  --recent TEMPLATE\n"
    "                   after the calls, also write the wall's newest entries into\n"
    "                   the door's pelnix.ans from TEMPLATE (picker --recent)\n"
    "  --drop-file TYPE write a drop file per call (door32, doorsys or dorinfo) and\n"
    "                   start the door through the bridge\n"
    "  --handover HOW   with --drop-file: socket (default), stdio or connect\n"
    "  --bridge PATH    the bridge (default: bridge or pelnix-bridge beside it)\n"
    "  --caller-charset CHARSET\n"
    "                   cp437 (default: the door's bytes as they are) or utf-8\n";

namespace {

Failure Bad(std::string message) { return Fail(ExitCode::kBadCommandLine, std::move(message)); }

// Leaves the port untouched unless the whole text is a number in range. Parsing into an unsigned
// makes "-1" fail at the minus sign, "12x" fails because the end stops before the x, and 65536
// parses but is over the limit, which is why the value is wider than the port until checked.
bool ParsePort(std::string_view text, uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// The value of a choice option, or a failure naming the choices.
template <typename Value, std::size_t N>
Failure Choose(std::string_view option, std::string_view value,
               const std::pair<std::string_view, Value> (&choices)[N], Value& chosen) {
  // Names are gathered while searching, so by the time nothing has matched the list is complete:
  // "pipe" for --handover gives "--handover takes socket, stdio, connect, not pipe".
  std::string names;
  for (const auto& [name, choice] : choices) {
    if (name == value) {
      chosen = choice;
      return {};
    }
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return Bad(std::string(option) + " takes " + names + ", not " + std::string(value));
}

constexpr std::pair<std::string_view, Handover> kHandovers[] = {
    {"socket", Handover::kSocket}, {"stdio", Handover::kStdio}, {"connect", Handover::kConnect}};
constexpr std::pair<std::string_view, CallerCharset> kCharsets[] = {
    {"cp437", CallerCharset::kCp437}, {"utf-8", CallerCharset::kUtf8}};

}  // namespace

OptionsResult ParseHostOptions(std::span<const std::string_view> args) {
  OptionsResult result;
  HostOptions& o = result.options;
  // The options alone cannot tell "--handover socket" from no --handover, since socket is the
  // default, so what was given is remembered separately for the check after the loop.
  bool handoverGiven = false;
  bool bridgeGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    // Help ends parsing at once: later arguments are not looked at and the final check is skipped.
    // An earlier bad argument has already returned its failure.
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    std::string_view value;
    bool hasValue = false;
    // Splits at the first '=', so the value may itself contain one: "--port=0" becomes "--port"
    // and "0", and "--recent=a=b" keeps "a=b".
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    // Stays null for --port, --drop-file and the two choices, whose values need converting; the
    // branches below rely on that.
    std::string* text = nullptr;
    const bool choice = name == "--handover" || name == "--caller-charset";
    if (name == "--address") {
      text = &o.address;
    } else if (name == "--door-dir") {
      text = &o.doorDir;
    } else if (name == "--work-dir") {
      text = &o.workDir;
    } else if (name == "--door") {
      text = &o.doorProgram;
    } else if (name == "--picker") {
      text = &o.pickerProgram;
    } else if (name == "--recent") {
      text = &o.recentTemplate;
    } else if (name == "--bridge") {
      text = &o.bridgeProgram;
      bridgeGiven = true;
    } else if (name != "--port" && name != "--drop-file" && !choice) {
      result.failure = Bad("unknown option " + std::string(name));
      return result;
    }
    if (!hasValue) {
      if (i + 1 == args.size()) {
        result.failure = Bad(std::string(name) + " needs a value");
        return result;
      }
      // The next argument is taken as the value even if it starts with "--", and advancing the
      // index keeps it from being read as an option itself.
      value = args[++i];
    }
    if (name == "--drop-file") {
      // The bridge's own names for the kinds, as its --type takes them.
      o.dropFile = platform::KindFromTypeName(value);
      if (!o.dropFile) {
        result.failure =
            Bad("--drop-file takes door32, doorsys or dorinfo, not " + std::string(value));
        return result;
      }
    } else if (choice) {
      result.failure = name == "--handover" ? Choose(name, value, kHandovers, o.handover)
                                            : Choose(name, value, kCharsets, o.callerCharset);
      if (result.failure.Failed()) return result;
      handoverGiven = handoverGiven || name == "--handover";
    } else if (text == nullptr) {
      // Unknown names have already returned, so a null target that is neither the drop file nor a
      // choice can only be --port.
      if (!ParsePort(value, o.port)) {
        result.failure = Bad("--port needs a number from 0 to 65535, not " + std::string(value));
        return result;
      }
    } else if (value.empty()) {
      // Refusing an empty value, as in "--door-dir=", means an empty string in the options can
      // only be a default.
      result.failure = Bad(std::string(name) + " needs a value");
      return result;
    } else {
      *text = value;
    }
  }
  // Runs after the loop so that --handover may come before --drop-file. When both bridge options
  // were given without a drop file, the message names --handover.
  if ((handoverGiven || bridgeGiven) && !o.dropFile) {
    result.failure = Bad(std::string(handoverGiven ? "--handover" : "--bridge") +
                         " is for a door started through the bridge: give --drop-file too");
  }
  return result;
}

}  // namespace trialhost
