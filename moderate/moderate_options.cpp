// ParseModerateOptions of moderate_options.h.
#include "moderate/moderate_options.h"

#include <cstdint>

namespace moderate {

namespace {

// Turns the arguments into ModerateOptions or the first complaint met. Parse settles the command,
// Take then consumes one argument at a time, and Check comes last because rules between options
// can be judged only once all are read. A failure returns at once, so the options may be partly
// filled by then.
Failure Bad(std::string message) { return Fail(ExitCode::kBadCommandLine, std::move(message)); }

// A decimal entry number; numbers too big for 64 bits stay too big.
bool ParseNumber(std::string_view text, uint64_t& number) {
  // Without this an empty text would pass as 0.
  if (text.empty()) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    auto digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps. At 1844674407370955161 a further 5 still fits
    // and gives exactly UINT64_MAX, while a 6 saturates; once saturated, further digits leave it
    // there.
    number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string_view>& args) : args_(args) {}

  Failure Parse(ModerateOptions& options) {
    if (args_.empty()) return Bad("no command: list or remove");
    if (args_[0] == "list") {
      options.action = ModerateAction::kList;
    } else if (args_[0] == "remove") {
      options.action = ModerateAction::kRemove;
    } else {
      return Bad("unknown command " + std::string(args_[0]) + ": list or remove");
    }
    // No step here: Take moves next_ by one, or by two when an option's value is the following
    // argument.
    for (next_ = 1; next_ < args_.size();) {
      if (Failure f = Take(options); f.Failed()) return f;
    }
    return Check(options);
  }

 private:
  // Takes the next argument, and an option's value with it.
  Failure Take(ModerateOptions& options) {
    std::string_view arg = args_[next_++];
    // One dash does not make an option, so -2 is refused as a number.
    if (!arg.starts_with("--")) {
      uint64_t number = 0;
      if (!ParseNumber(arg, number)) return Bad("not an entry number: " + std::string(arg));
      options.numbers.push_back({number, std::string(arg)});
      return {};
    }
    // Without an equals sign find gives npos, and name is the whole argument; the size comparisons
    // below rely on that.
    std::string_view name = arg.substr(0, arg.find('='));
    if (name == "--dry-run" || name == "--log" || name == "--escaped" || name == "--utf8") {
      if (name.size() != arg.size()) return Bad(std::string(name) + " takes no value");
      if (name == "--dry-run") options.dryRun = true;
      if (name == "--log") options.log = true;
      if (name == "--escaped" || name == "--utf8") {
        ShownAs shown = name == "--utf8" ? ShownAs::kUtf8 : ShownAs::kEscaped;
        // Repeating the same choice is accepted; only a contradicting one is refused.
        if (options.shown && *options.shown != shown) return Bad("--escaped or --utf8, not both");
        options.shown = shown;
      }
      return {};
    }
    if (name != "--dir" && name != "--file" && name != "--match" && name != "--last") {
      return Bad("unknown option " + std::string(name));
    }
    std::string value;
    if (name.size() < arg.size()) {
      value = arg.substr(name.size() + 1);
    } else if (next_ < args_.size()) {
      // Taken whatever it looks like, so a --match text may itself begin with dashes.
      value = args_[next_++];
    } else {
      return Bad(std::string(name) + " needs a value");
    }
    if (name == "--last") return TakeLast(value, options);
    std::optional<std::string>& slot = name == "--dir"    ? dir_
                                       : name == "--file" ? options.file
                                                          : options.match;
    // Presence counts, not content: an empty value also fills the slot, and Check refuses it
    // later.
    if (slot) return Bad(std::string(name) + " given twice");
    slot = std::move(value);
    return {};
  }

  static Failure TakeLast(std::string_view value, ModerateOptions& options) {
    if (options.last) return Bad("--last given twice");
    uint64_t n = 0;
    // A number too big for 64 bits is accepted as UINT64_MAX, which CountBeforeLast turns into
    // skipping nothing.
    if (!ParseNumber(value, n) || n == 0) return Bad("--last needs a number from 1 up");
    options.last = n;
    return {};
  }

  Failure Check(ModerateOptions& options) const {
    if (dir_ && options.file) return Bad("--dir or --file, not both");
    if (dir_) options.dir = *dir_;
    if (options.dir.empty()) return Bad("--dir needs a directory");
    if (options.file && options.file->empty()) return Bad("--file needs a path");
    if (options.match && options.match->empty()) return Bad("--match needs a text");
    if (options.action == ModerateAction::kList) {
      if (!options.numbers.empty() || options.dryRun) {
        return Bad("list takes no entry numbers or --dry-run");
      }
      return {};
    }
    if (options.last) return Bad("--last is for list");
    if (options.log) return Bad("--log is for list");
    if (options.numbers.empty() && !options.match) {
      return Bad("remove needs entry numbers or --match TEXT");
    }
    if (!options.numbers.empty() && options.match) {
      return Bad("remove takes entry numbers or --match TEXT, not both");
    }
    return {};
  }

  const std::vector<std::string_view>& args_;
  std::size_t next_ = 0;
  // Kept apart from options.dir, whose default would hide whether --dir was given at all.
  std::optional<std::string> dir_;
};

}  // namespace

Failure ParseModerateOptions(const std::vector<std::string_view>& args, ModerateOptions& options) {
  return Parser(args).Parse(options);
}

}  // namespace moderate
