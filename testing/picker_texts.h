// What the picker's tests share, the unit tests and the end-to-end ones:
// the lines of a settings or entries file, each ended by CR LF, and the
// picker's messages about a file it cannot read.
#pragma once

#include <string>
#include <vector>

namespace e2e {

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& l : lines) bytes += l + "\r\n";
  return bytes;
}

inline const std::string kSetMessage = "\xfe error with pelnix.set \r\n";
inline const std::string kDatMessage = "\xfe error with pelnix.dat \r\n";

}  // namespace e2e
