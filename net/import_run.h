// net import: the packets the tosser routed to the wall's point in its
// Binkley-style outbound, taken while the point's busy flag is the net
// program's. A packet is read and checked whole first; a bad one is moved
// aside (one line on standard error) and the others go on. From a good
// one, each message of the area gives the wall one entry: its first body
// line, without control bytes, in CP437, cut to the door's field length,
// appended under the doors' lock together with the state that keeps it
// from being exported again. Messages from the wall itself, MSGIDs seen
// before and origins the configuration ignores are passed over. A packet
// goes only once its entries are in the wall.
#pragma once

#include <ctime>

#include "net/net_config.h"
#include "net/net_output.h"

NetExit RunImport(const NetConfig& config, std::time_t now, NetOutput& output);
