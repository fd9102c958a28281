// One run of the net program from its command line (without the program's
// name): check, export [--from-start] or import, each with the
// configuration file's path. Loads and checks the configuration first; a
// faulty one stops export and import before they touch anything.
#pragma once

#include <ctime>
#include <string_view>
#include <vector>

#include "net/net_output.h"

NetExit RunNet(const std::vector<std::string_view>& args, std::time_t now, NetOutput& output);
