// Reads a packet that came from another system. Every field is checked
// before it is used: the header's length, type, date, zones and points, and
// in each packed message its type, its date (the standard form or the
// older one with the weekday), and that each name, the subject and the
// text end with their NUL within their fields and the packet. A packet of
// type 2 without the 2+ capability word is read with the zones of its
// header's older fields and no points. The first fault found makes the
// whole packet bad, so that no part of it is taken.
#pragma once

#include <string>
#include <string_view>

#include "net/packet.h"

struct PacketRead {
  Packet packet;
  std::string fault;  // what is wrong, in a few words; empty when the packet is good

  bool Good() const { return fault.empty(); }
};

PacketRead ReadPacket(std::string_view bytes);

// Whether a packed message's date has one of the two forms tossers write:
// "DD Mon YY  HH:MM:SS" or "Www DD Mon YY HH:MM", with every number in range.
bool ValidMessageDate(std::string_view date);
