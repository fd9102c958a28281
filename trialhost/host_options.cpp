// Command-line parsing of the trial host; see host_options.h.
#include "trialhost/host_options.h"

#include <charconv>

namespace trialhost {

const char kHostUsage[] =
    "usage: pelnix-trialhost [options]\n"
    "  --address ADDR   address to listen on (default 127.0.0.1)\n"
    "  --port PORT      TCP port to listen on (default 2323; 0 picks a free one)\n"
    "  --door-dir DIR   the door directory: pelnix.ctl, .ans, .dat, .set (default .)\n"
    "  --work-dir DIR   where node directories and logs go (default trialhost-work)\n"
    "  --door PATH      the door program (default: door or pelnix-door beside trialhost)\n"
    "  --picker PATH    the picker program (default: picker or pelnix-picker beside it)\n";

namespace {

bool ParsePort(std::string_view text, uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

OptionsResult ParseHostOptions(std::span<const std::string_view> args) {
  OptionsResult result;
  HostOptions& o = result.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    }
    std::string_view value;
    bool hasValue = false;
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    std::string* text = nullptr;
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
    } else if (name != "--port") {
      result.error = "unknown option " + std::string(name);
      return result;
    }
    if (!hasValue) {
      if (i + 1 == args.size()) {
        result.error = std::string(name) + " needs a value";
        return result;
      }
      value = args[++i];
    }
    if (text == nullptr) {
      if (!ParsePort(value, o.port)) {
        result.error = "--port needs a number from 0 to 65535, not " + std::string(value);
        return result;
      }
    } else if (value.empty()) {
      result.error = std::string(name) + " needs a value";
      return result;
    } else {
      *text = value;
    }
  }
  return result;
}

}  // namespace trialhost
