// One timestamped line per event; see host_log.h.
#include "trialhost/host_log.h"

#include <cstdio>
#include <ctime>

namespace trialhost {

void LogLine(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(stdout, "%s %.*s\n", stamp, static_cast<int>(text.size()), text.data());
  std::fflush(stdout);
}

}  // namespace trialhost
