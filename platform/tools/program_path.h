// Where a program that starts another finds it: beside itself, under the
// short name of the build tree (door) or the installed name (pelnix-door).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The path of the runnable program `name` or `pelnix-<name>` in the directory
// of the running program, in that order; "" when neither is there.
std::string ProgramBesideSelf(std::string_view name);

}  // namespace platform
