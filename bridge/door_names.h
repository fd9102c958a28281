// What the door can take as a directory in front of one of its file names:
// no blank or control character (the door splits its command line at them)
// and at most 79 characters with the name (the door uses a file name up to
// its 79th character only, so a longer one would open another file).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bridge {

inline constexpr std::size_t kDoorNameLimit = 79;

// Why the door could not use dir followed by file, or "" when it can.
std::string DoorNameProblem(std::string_view dir, std::string_view file);

// The directory with a closing '/' when it has none ("" stays "", the
// current directory).
std::string WithClosingSlash(std::string_view dir);

}  // namespace bridge
