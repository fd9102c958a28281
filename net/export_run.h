// net export: the entries appended to the wall since the last export, each
// posted as one echomail message from the wall's point, in one packet put
// into the tosser's inbound. Under the doors' lock, the place where the
// last export stopped is found again (by its offset and the hash of the
// line before it, or else by the newest line the export had passed), so a
// moderation rewrite makes neither a re-post nor a missed entry; lines the
// import appended are passed over. The first export starts at the wall's
// end as it is then, unless fromStart.
#pragma once

#include <ctime>

#include "net/net_config.h"
#include "net/net_output.h"

NetExit RunExport(const NetConfig& config, bool fromStart, std::time_t now, NetOutput& output);
