// Where the entries file is: --file as given, or the name on the second
// line of pelnix.set in the door directory, taken from that directory by
// the picker's rules (ReadLine's line, the first 79 characters of a name,
// "\" and "/" both separators, a name found in any case), just as the
// picker reads it when it runs there. The path found is the file itself,
// its symbolic links followed, for that is where a rewrite must happen; a
// removal refuses a link that another user planted (planted_link.h).
#pragma once

#include <string>

#include "moderate/moderate_failure.h"
#include "moderate/moderate_options.h"
#include "platform/seam/platform.h"

namespace moderate {

Failure FindEntriesFile(platform::Files& files, const ModerateOptions& options, std::string& path);

}  // namespace moderate
