// ParamText and ParamCount of params.h, over the platform's command line.
#include "common/params.h"

#include <string_view>

#include "platform/seam/platform.h"

namespace {

bool IsSeparator(char c) { return static_cast<uint8_t>(c) <= 32; }

// Walks the parameters; stops at parameter `wanted` (1-based) and returns its
// text, or returns "" with `count` holding how many there are.
std::string_view FindParam(uint32_t wanted, uint32_t& count) {
  std::string_view line = platform::CommandLineText();
  count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (++count == wanted) return line.substr(start, i - start);
  }
  return {};
}

}  // namespace

ShortText ParamText(uint16_t i) {
  uint32_t count = 0;
  if (i == 0) return {};
  return ShortText(FindParam(i, count));
}

uint16_t ParamCount() {
  uint32_t count = 0;
  FindParam(0, count);
  return count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
}
