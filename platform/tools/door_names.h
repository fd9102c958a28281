// What the door can take as a directory in front of one of its file names,
// for the programs that start it (the bridge, the trial host): no blank or
// control character (the door splits its command line at them), no
// backslash (the door reads it as a separator) and at most 79 characters
// with the name (the door cuts a name as a DosName does, so a longer one
// would open another file).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Why the door could not use dir followed by file, or "" when it can.
std::string DoorNameProblem(std::string_view dir, std::string_view file);

// The directory with a closing '/' when it has none ("" stays "", the
// current directory).
std::string WithClosingSlash(std::string_view dir);

}  // namespace platform
