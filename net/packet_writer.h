// The bytes of a type-2+ packet: the 58-byte header (with the capability
// word and its byte-swapped copy that mark 2+, and the points), each
// packed message, and the two NUL bytes that end the packet. Names,
// subject and password longer than their fields are cut to them.
#pragma once

#include <string>

#include "net/packet.h"

std::string WritePacket(const Packet& packet);
