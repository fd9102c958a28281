// An imported line in the wall's character set, CP437, by the message's
// CHRS kludge: UTF-8 is translated (a character CP437 lacks becomes '?'),
// CP437, IBMPC and no kludge at all are taken as they are, and any other
// set gives nothing, since its bytes would show as the wrong characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::optional<std::string> InCp437(std::string_view line, std::string_view charset);
