// Where a tosser with a Binkley-style outbound keeps the mail for a point:
// for point P of Z:N/F, the directory NNNNFFFF.pnt (net and node in four
// hex digits each) in the outbound of that zone, and in it the raw packets
// 0000PPPP.out (and .cut, .hut, .dut for the crash, hold and direct
// flavours), the flow files 0000PPPP.flo (and .clo, .hlo, .dlo, .ilo) and
// the busy flag 0000PPPP.bsy that a mailer or tosser holds
// while it works on them. Names are matched without regard to case, as
// tossers write them in either.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "net/ftn_address.h"

std::string PointDirectoryName(const FtnAddress& point);
std::string PointFileStem(const FtnAddress& point);

// The point's directory in the outbound, as it is spelt on the disk; ""
// when there is none.
std::string FindPointDirectory(const std::string& outbound, const FtnAddress& point);
// The point's raw packets (0000PPPP.?ut) and flow files (0000PPPP.?lo,
// whose lines name packets elsewhere, as tossers write them for a link
// without a packer), in name order.
struct PointMail {
  std::string path;
  bool flow = false;
};
std::vector<PointMail> PointPackets(const std::string& directory, const FtnAddress& point);

// A busy flag older than this is left over from a run that was killed.
constexpr std::time_t kBusyFlagStale = 60 * 60;

// The busy flag, taken as a mailer takes it: created only when no other
// holds it, with this process's pid in it, and removed when this object
// goes. A flag left behind by a run that was killed is stale and taken
// over: one older than kBusyFlagStale at `now`, or one that holds nothing
// but the pid of a process that no longer exists.
class BusyFlag {
 public:
  BusyFlag() = default;
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  // False when another holds it (busy true) or it cannot be made; `stale`
  // names a stale flag that was removed, "" when there was none.
  bool Take(const std::string& directory, const FtnAddress& point, std::time_t now, bool& busy,
            std::string& stale, std::string& fault);

 private:
  std::string path_;
};
