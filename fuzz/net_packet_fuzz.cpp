// Fuzzes the net program's readers of what other systems send: the packet
// reader, and the echomail reader on every message text it gives. A packet
// that reads as good must read back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/echomail_message.h"
#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

bool SameMessages(const Packet& a, const Packet& b) {
  if (a.messages.size() != b.messages.size()) return false;
  for (std::size_t i = 0; i < a.messages.size(); ++i) {
    const PackedMessage& x = a.messages[i];
    const PackedMessage& y = b.messages[i];
    if (x.text != y.text || x.fromName != y.fromName || x.toName != y.toName ||
        x.subject != y.subject || x.dateTime != y.dateTime || x.originNode != y.originNode) {
      return false;
    }
  }
  return a.origin == b.origin && a.destination == b.destination && a.password == b.password;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadEchomailText(bytes);
  PacketRead read = ReadPacket(bytes);
  if (!read.Good()) return 0;
  for (const PackedMessage& m : read.packet.messages) ReadEchomailText(m.text);
  PacketRead again = ReadPacket(WritePacket(read.packet));
  if (!again.Good() || !SameMessages(read.packet, again.packet)) std::abort();
  return 0;
}
