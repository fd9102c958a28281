// DosName: a file name as the system's files use it. A NUL ends the name and
// only its first 79 characters count; both are properties of the type, so
// every file that takes a name, and the POSIX files that turn it into a host
// path, cut it the same way. A name that lost characters to the 79 says so,
// for the report of a file that fails.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct DosName {
  static constexpr std::size_t kMaxLength = 79;

  constexpr DosName() = default;
  constexpr explicit DosName(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    cut = name.size() > kMaxLength;
    length = static_cast<uint8_t>(std::min(name.size(), kMaxLength));
    std::copy_n(name.data(), length, chars.data());
  }

  constexpr bool Empty() const { return length == 0; }
  constexpr std::string_view View() const { return {chars.data(), length}; }

  uint8_t length = 0;
  bool cut = false;  // characters behind the 79th were dropped
  std::array<char, kMaxLength> chars{};
};

}  // namespace platform
