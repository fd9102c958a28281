// WritePacket of packet_writer.h. Every number is 16 bits, low byte first.
#include "net/packet_writer.h"

namespace {

void Put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// The text cut to `max` characters, then its NUL.
void PutString(std::string& out, const std::string& text, std::size_t max) {
  out += text.substr(0, max);
  out += '\0';
}

}  // namespace

std::string WritePacket(const Packet& p) {
  std::string out;
  Put16(out, p.origin.node);
  Put16(out, p.destination.node);
  Put16(out, p.date.year);
  Put16(out, p.date.month);
  Put16(out, p.date.day);
  Put16(out, p.date.hour);
  Put16(out, p.date.minute);
  Put16(out, p.date.second);
  Put16(out, 0);  // baud
  Put16(out, 2);  // packet type
  Put16(out, p.origin.net);
  Put16(out, p.destination.net);
  out += static_cast<char>(p.productCode & 0xFF);
  out += '\0';  // major revision
  std::string password = p.password.substr(0, kMaxPasswordLength);
  password.resize(kMaxPasswordLength, '\0');
  out += password;
  Put16(out, p.origin.zone);
  Put16(out, p.destination.zone);
  // The auxiliary net: a point's net, for readers that take the origin net
  // from it; the origin net above is the real one for those that do not.
  Put16(out, p.origin.point != 0 ? p.origin.net : 0);
  Put16(out, 0x0100);  // the capability word, byte-swapped
  out += static_cast<char>(p.productCode >> 8);
  out += '\0';         // minor revision
  Put16(out, 0x0001);  // the capability word: type 2+
  Put16(out, p.origin.zone);
  Put16(out, p.destination.zone);
  Put16(out, p.origin.point);
  Put16(out, p.destination.point);
  out.append(4, '\0');  // product-specific data
  for (const PackedMessage& m : p.messages) {
    Put16(out, 2);
    Put16(out, m.originNode);
    Put16(out, m.destinationNode);
    Put16(out, m.originNet);
    Put16(out, m.destinationNet);
    Put16(out, m.attribute);
    Put16(out, m.cost);
    std::string date = m.dateTime.substr(0, 19);
    date.resize(20, '\0');
    out += date;
    PutString(out, m.toName, kMaxNameLength);
    PutString(out, m.fromName, kMaxNameLength);
    PutString(out, m.subject, kMaxSubjectLength);
    out += m.text;
    out += '\0';
  }
  Put16(out, 0);
  return out;
}
