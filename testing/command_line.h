// A test's command line: the text the program's parameters are split from,
// given whole. It reaches the program as its one argument, whose text the
// command line then is, blanks and control bytes as they are.
#pragma once

#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace platform {

inline void SetCommandLineText(std::string_view text) {
  std::string program = "test";
  std::string whole(text);
  char* argv[] = {program.data(), whole.data(), nullptr};
  SetCommandLine(2, argv);
}

}  // namespace platform
