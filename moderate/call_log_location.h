// Where list --log reads the call log: where the door writes it. That is
// the file PELNIX_LOG names, as it is, when the tool's environment sets it
// (PELNIX_LOG=none: no log), and otherwise pelnix.log in the door directory
// (--dir), found in any case as the door finds its files, or, with --file,
// in the entries file's own directory.
#pragma once

#include <string>
#include <string_view>

#include "moderate/moderate_options.h"

namespace moderate {

// The log's path; "" for none. `logVariable` is PELNIX_LOG's value, "" when
// it is not set.
std::string CallLogPath(const ModerateOptions& options, std::string_view logVariable);

}  // namespace moderate
