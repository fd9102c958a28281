// Finding a sibling program beside the running one; see program_path.h.
#include "platform/tools/program_path.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

std::string ProgramBesideSelf(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  for (const std::string& candidate : {std::string(name), "pelnix-" + std::string(name)}) {
    const std::string path = (self.parent_path() / candidate).string();
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

}  // namespace platform
