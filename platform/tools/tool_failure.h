// The shape the sysop's tools (the moderating tool, the bridge, the trial
// host) give a failure that ends a run: the tool's exit code for it and the
// one line it says on standard error. Each tool names its own codes in an
// enum class whose kDone is 0, the code of a run that did not fail.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/error_line.h"

namespace platform {

template <typename Code>
struct ToolFailure {
  Code code = Code::kDone;
  std::string message;

  bool Failed() const { return code != Code::kDone; }
};

template <typename Code>
ToolFailure<Code> Fail(Code code, std::string message) {
  return {code, std::move(message)};
}

// What a tool's main() does with a failure: its message as an error line
// (WriteErrorLine), then `after` (the usage, for a bad command line) as it
// is; gives the exit code for main() to return.
template <typename Code>
int ReportFailure(const ToolFailure<Code>& failure, std::string_view after = {}) {
  WriteErrorLine(failure.message);
  if (!after.empty()) std::fwrite(after.data(), 1, after.size(), stderr);
  return static_cast<int>(failure.code);
}

}  // namespace platform
