// CallLogPath of call_log_location.h.
#include "moderate/call_log_location.h"

#include "platform/files/posix_files.h"

namespace moderate {

// Picks the log's path by precedence: the variable first, then the directory of the entries file,
// then the door directory.
std::string CallLogPath(const ModerateOptions& options, std::string_view logVariable) {
  if (logVariable == "none") return {};
  if (!logVariable.empty()) return std::string(logVariable);
  std::string dir = options.dir;
  if (options.file) {
    const std::size_t slash = options.file->rfind('/');
    // "wall.dat" gives ".", "/wall.dat" gives "/" and "data/wall.dat" gives "data".
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : options.file->substr(0, slash);
  }
  platform::HostPath host = platform::ToHostPath("pelnix.log", dir);
  return host.code == 0 ? host.path : dir + "/pelnix.log";
}

}  // namespace moderate
