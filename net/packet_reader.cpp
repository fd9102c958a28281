// ReadPacket and ValidMessageDate of packet_reader.h.
#include "net/packet_reader.h"

#include <array>

namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Low byte first. Each byte passes through uint8_t, since a signed char of 0x80 or more would
// spread its sign over the other byte. Nothing is checked here: the caller makes sure that at + 1
// lies within the bytes.
uint16_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// Two characters that are a number from `low` to `high`; a blank may stand
// for a leading zero.
bool Number2(std::string_view text, std::size_t at, int low, int high) {
  char tens = text[at] == ' ' ? '0' : text[at];
  char ones = text[at + 1];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
  int value = (tens - '0') * 10 + (ones - '0');
  return value >= low && value <= high;
}

bool OneOf(std::string_view text, std::size_t at, const auto& names) {
  for (const char* name : names) {
    if (text.substr(at, 3) == name) return true;
  }
  return false;
}

// Reads a string that ends in NUL within `field` bytes (the NUL counted)
// and within the bytes; false when none ends it there.
bool TakeString(std::string_view bytes, std::size_t& at, std::size_t field, std::string& out) {
  // `at` moves only on success, and then just past the NUL, not to the end of the field. A field
  // of npos leaves the end of the bytes as the only limit.
  std::string_view rest = bytes.substr(at, field);
  std::size_t nul = rest.find('\0');
  if (nul == std::string_view::npos) return false;
  out.assign(rest.substr(0, nul));
  at += nul + 1;
  return true;
}

std::string ReadHeader(std::string_view bytes, Packet& p) {
  // This one check covers all the fixed offsets read below, the last being the word at 52.
  if (bytes.size() < kPacketHeaderSize) return "shorter than a packet header";
  if (Get16(bytes, 18) != 2) return "packet type " + std::to_string(Get16(bytes, 18)) + ", not 2";
  p.origin.node = Get16(bytes, 0);
  p.destination.node = Get16(bytes, 2);
  p.date = {Get16(bytes, 4),  Get16(bytes, 6),  Get16(bytes, 8),
            Get16(bytes, 10), Get16(bytes, 12), Get16(bytes, 14)};
  const PacketDate& d = p.date;
  // Each part is held to its own range; the day is not matched to the length of its month.
  if (d.year > 9999 || d.month > 11 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
      d.second > 59) {
    return "the header's date is no date";
  }
  p.origin.net = Get16(bytes, 20);
  p.destination.net = Get16(bytes, 22);
  // A password of the full 8 characters has no NUL; find then gives npos and the whole field is
  // taken.
  std::string_view password = bytes.substr(26, kMaxPasswordLength);
  p.password.assign(password.substr(0, password.find('\0')));
  uint16_t swapped = Get16(bytes, 40);
  uint16_t capability = Get16(bytes, 44);
  // The capability word counts only when the word at 40 is its byte-swapped copy: 0x0001 at 44
  // needs 0x0100 at 40. Without that pair the header is read as plain type 2, and the product
  // code's high byte, the later zones and the points are left alone.
  bool twoPlus = (capability & 1) != 0 &&
                 swapped == static_cast<uint16_t>((capability << 8) | (capability >> 8));
  p.productCode = static_cast<uint16_t>(static_cast<uint8_t>(bytes[24]) |
                                        (twoPlus ? static_cast<uint8_t>(bytes[42]) << 8 : 0));
  if (twoPlus) {
    p.origin.zone = Get16(bytes, 46);
    p.destination.zone = Get16(bytes, 48);
    p.origin.point = Get16(bytes, 50);
    p.destination.point = Get16(bytes, 52);
    // A point may give its boss's net as the auxiliary net and -1 as its own.
    if (p.origin.net == 0xFFFF && p.origin.point != 0) p.origin.net = Get16(bytes, 38);
  } else {
    p.origin.zone = Get16(bytes, 34);
    p.destination.zone = Get16(bytes, 36);
  }
  if (p.origin.zone == 0 || p.destination.zone == 0) return "the header has no zone";
  return {};
}

std::string ReadMessage(std::string_view bytes, std::size_t& at, PackedMessage& m) {
  // ReadPacket has already taken the type word, so 12 bytes of numbers and the 20-byte date are
  // read next; 34 bytes cover both. The subtraction cannot wrap, as `at` never passes the end.
  if (bytes.size() - at < 14 + 20) return "a message is cut short";
  m.originNode = Get16(bytes, at);
  m.destinationNode = Get16(bytes, at + 2);
  m.originNet = Get16(bytes, at + 4);
  m.destinationNet = Get16(bytes, at + 6);
  m.attribute = Get16(bytes, at + 8);
  m.cost = Get16(bytes, at + 10);
  at += 12;
  // The date fills 20 bytes however short its string is, so a copy of the position reads it and
  // `at` steps over the whole field. The strings after it are packed, each starting right behind
  // the NUL of the one before.
  std::size_t dateAt = at;
  if (!TakeString(bytes, dateAt, 20, m.dateTime) || !ValidMessageDate(m.dateTime)) {
    return "a message's date is no date";
  }
  at += 20;
  if (!TakeString(bytes, at, kMaxNameLength + 1, m.toName)) return "a message's To is too long";
  if (!TakeString(bytes, at, kMaxNameLength + 1, m.fromName)) {
    return "a message's From is too long";
  }
  if (!TakeString(bytes, at, kMaxSubjectLength + 1, m.subject)) {
    return "a message's subject is too long";
  }
  if (!TakeString(bytes, at, std::string_view::npos, m.text))
    return "a message's text is cut short";
  return {};
}

}  // namespace

bool ValidMessageDate(std::string_view d) {
  // The fixed length makes the indexes below valid for both forms. The third character then tells
  // them apart: a blank in "25 Dec", a letter in "Thu 25".
  if (d.size() != 19) return false;
  // "DD Mon YY  HH:MM:SS"
  if (d[2] == ' ') {
    return Number2(d, 0, 1, 31) && OneOf(d, 3, kMonths) && d[6] == ' ' && Number2(d, 7, 0, 99) &&
           d.substr(9, 2) == "  " && Number2(d, 11, 0, 23) && d[13] == ':' &&
           Number2(d, 14, 0, 59) && d[16] == ':' && Number2(d, 17, 0, 59);
  }
  // "Www DD Mon YY HH:MM"
  return OneOf(d, 0, kWeekdays) && d[3] == ' ' && Number2(d, 4, 1, 31) && d[6] == ' ' &&
         OneOf(d, 7, kMonths) && d[10] == ' ' && Number2(d, 11, 0, 99) && d[13] == ' ' &&
         Number2(d, 14, 0, 23) && d[16] == ':' && Number2(d, 17, 0, 59);
}

// Takes messages until a type word of 0 and ignores what follows it. After a fault the packet may
// still hold header fields and earlier messages, so a caller must ask Good() before using any of
// it.
PacketRead ReadPacket(std::string_view bytes) {
  PacketRead r;
  r.fault = ReadHeader(bytes, r.packet);
  if (!r.Good()) return r;
  std::size_t at = kPacketHeaderSize;
  for (;;) {
    if (bytes.size() - at < 2) {
      r.fault = "the packet has no end";
      return r;
    }
    uint16_t type = Get16(bytes, at);
    at += 2;
    if (type == 0) return r;
    if (type != 2) {
      r.fault = "a message of type " + std::to_string(type);
      return r;
    }
    PackedMessage m;
    r.fault = ReadMessage(bytes, at, m);
    if (!r.Good()) return r;
    r.packet.messages.push_back(std::move(m));
  }
}
