// One run of the moderating tool: its command line (without the program's
// name) in, the listing or the removal done, and what it says on standard
// output and standard error, as it goes, with its exit code out. Entries
// are shown as shown_entries.h shows them. Standard output carries only
// entries (the listing, with their calls, or those removed); the rest goes
// to standard error. Memory stays the same whatever the file's size; where
// memory runs out all the same, the run fails with kFileFailure.
#pragma once

#include <string_view>
#include <vector>

#include "platform/seam/platform.h"

namespace moderate {

// Where the run's two streams go.
class ModerateOutput {
 public:
  virtual ~ModerateOutput() = default;
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
};

// `utf8Terminal`: the output goes to a terminal that takes UTF-8, which
// decides how bytes 128 to 255 are shown when the command line does not.
// `logVariable`: PELNIX_LOG in the tool's environment ("" when not set),
// for list --log. Gives the exit code.
int RunModerate(platform::Files& files, const std::vector<std::string_view>& args,
                bool utf8Terminal, std::string_view logVariable, ModerateOutput& output);

}  // namespace moderate
