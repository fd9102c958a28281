// The environment of posix_environment.h.
#include "platform/posix/posix_environment.h"

#include <cstdlib>

namespace platform {
namespace {

class ProcessEnvironment final : public Environment {
 public:
  // An unset variable and an empty one both give an empty view. The view points into the process's
  // environment, so a later setenv of that name may invalidate it.
  std::string_view Value(const char* name) override {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
  }
};

}  // namespace

Environment& PosixEnvironment() {
  static ProcessEnvironment environment;
  return environment;
}

}  // namespace platform
