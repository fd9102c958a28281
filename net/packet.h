// A FidoNet packet of type 2+ as the wall reads and writes it: the header's
// addresses, date and password, and the packed messages with their fixed
// fields and text. The text is kept as its bytes, lines ending in CR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/ftn_address.h"

struct PacketDate {
  uint16_t year = 1980;
  uint16_t month = 0;  // 0 for January, as packets count
  uint16_t day = 1;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
};

struct PackedMessage {
  // Net and node only: a packed message carries no zone or point of its own.
  uint16_t originNet = 0;
  uint16_t originNode = 0;
  uint16_t destinationNet = 0;
  uint16_t destinationNode = 0;
  uint16_t attribute = 0;
  uint16_t cost = 0;
  std::string dateTime;  // "DD Mon YY  HH:MM:SS"
  std::string toName;    // at most 35 characters
  std::string fromName;  // at most 35 characters
  std::string subject;   // at most 71 characters
  std::string text;
};

struct Packet {
  FtnAddress origin;
  FtnAddress destination;
  PacketDate date;
  uint16_t productCode = 0xFE;  // a product without a code of its own
  std::string password;         // at most 8 characters
  std::vector<PackedMessage> messages;
};

inline constexpr std::size_t kPacketHeaderSize = 58;
inline constexpr std::size_t kMaxNameLength = 35;
inline constexpr std::size_t kMaxSubjectLength = 71;
inline constexpr std::size_t kMaxPasswordLength = 8;
