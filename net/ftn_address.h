// FidoNet addresses as the wall's network writes them: zone:net/node with an
// optional .point and an optional @domain, which comparisons leave out. The
// parser takes only the full form with every number in range, since an
// address that came in a packet from another system is checked before it
// is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;

  bool operator==(const FtnAddress&) const = default;
  // The point's boss: the same address with point 0.
  FtnAddress Boss() const { return {zone, net, node, 0}; }
};

// "Z:N/F" or "Z:N/F.P", optionally followed by "@domain"; each number 0 to
// 65535 in decimal digits, the zone at least 1.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// "Z:N/F", with ".P" for a point.
std::string FormatFtnAddress(const FtnAddress& address);
