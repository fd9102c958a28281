// Where a tosser with a Binkley-style outbound keeps the mail for a point:
// for point P of Z:N/F, the directory NNNNFFFF.pnt (net and node in four
// hex digits each) in the outbound of that zone, and in it the raw packets
// 0000PPPP.out (and .cut, .hut, .dut for the crash, hold and direct
// flavours), the flow files 0000PPPP.flo (and .clo, .hlo, .dlo, .ilo) and
// the busy flag 0000PPPP.bsy that a mailer or tosser holds
// while it works on them. Names are matched without regard to case, as
// tossers write them in either.
#pragma once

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

// The busy flag, taken as a mailer takes it: created only when no other
// holds it, and removed when this object goes.
class BusyFlag {
 public:
  BusyFlag() = default;
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;
  // False when another holds it (busy true) or it cannot be made.
  bool Take(const std::string& directory, const FtnAddress& point, bool& busy, std::string& fault);

 private:
  std::string path_;
};
