// The local time as FidoNet writes it: a packet header's date, a packed
// message's "DD Mon YY  HH:MM:SS" and the TZUTC kludge's offset ("+0100",
// "-0500").
#pragma once

#include <ctime>
#include <string>

#include "net/packet.h"

PacketDate PacketDateOf(std::time_t when);
std::string MessageDateText(std::time_t when);
std::string TzutcText(std::time_t when);
