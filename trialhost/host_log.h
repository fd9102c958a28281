// The trial host's log: one line per event on standard output, behind the
// local time, written out at once so a sysop (or a test) watching it sees
// each event as it happens.
#pragma once

#include <string_view>

namespace trialhost {

void LogLine(std::string_view text);

}  // namespace trialhost
