// The moderating tool's command line:
//   list   [--dir DIR | --file PATH] [--escaped | --utf8] [--last N] [--match TEXT] [--log]
//   remove [--dir DIR | --file PATH] [--escaped | --utf8] [--dry-run] N...
//   remove [--dir DIR | --file PATH] [--escaped | --utf8] [--dry-run] --match TEXT
// Options may stand anywhere after the command, as "--dir DIR" or
// "--dir=DIR". --version and --help are answered before this is asked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shown_text.h"
#include "moderate/moderate_failure.h"

namespace moderate {

enum class ModerateAction : uint8_t { kList, kRemove };

// An entry number: its value (UINT64_MAX for one too big for 64 bits, which
// no file has) and the digits as they were given, for the messages.
struct EntryNumber {
  uint64_t value = 0;
  std::string given;
};

struct ModerateOptions {
  ModerateAction action = ModerateAction::kList;
  std::string dir = ".";            // where pelnix.set is
  std::optional<std::string> file;  // the entries file itself, instead of pelnix.set's
  std::vector<EntryNumber> numbers;
  std::optional<std::string> match;
  bool dryRun = false;
  std::optional<uint64_t> last;  // list only the newest N
  bool log = false;              // list each entry's calls from the call log
  std::optional<ShownAs> shown;  // unset: as the terminal takes it
};

// The options, or a failure with kBadCommandLine that says what is wrong.
Failure ParseModerateOptions(const std::vector<std::string_view>& args, ModerateOptions& options);

}  // namespace moderate
