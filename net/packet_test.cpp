/*
 * Checks the packet reader against the writer and against damaged bytes. Sample gives a packet
 * with two messages, which WritePacket turns into good bytes. The tests read these back as they
 * are, or change a copy in a known place and let ReadPacket judge it. The offsets they use follow
 * the packed layout, a 58-byte header and then the first message, so a change to the layout must
 * be carried over here. The two date forms are also tried directly through ValidMessageDate.
 */
#include <gtest/gtest.h>

#include "net/packet_reader.h"
#include "net/packet_writer.h"

namespace {

Packet Sample() {
  Packet p;
  p.origin = {99, 99, 2, 1};
  p.destination = {99, 99, 2, 0};
  // Month 11 is December, matching the "25 Dec 26" that the messages carry as text.
  p.date = {2026, 11, 25, 12, 34, 56};
  p.password = "secret";
  PackedMessage m;
  m.originNet = 99;
  m.originNode = 2;
  m.destinationNet = 99;
  m.destinationNode = 2;
  m.dateTime = "25 Dec 26  12:34:56";
  m.toName = "All";
  m.fromName = "Board";
  m.subject = "Wall";
  m.text = "AREA:PELNIX\rhello\r";
  p.messages = {m, m};
  // The texts differ so that reading the first message twice would be noticed.
  p.messages[1].text = "AREA:PELNIX\rsecond\r";
  return p;
}

void Put16(std::string& bytes, std::size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

TEST(Packet, WrittenPacketReadsBack) {
  Packet p = Sample();
  std::string bytes = WritePacket(p);
  PacketRead r = ReadPacket(bytes);
  ASSERT_TRUE(r.Good()) << r.fault;
  EXPECT_EQ(r.packet.origin, p.origin);
  EXPECT_EQ(r.packet.destination, p.destination);
  EXPECT_EQ(r.packet.password, "secret");
  EXPECT_EQ(r.packet.date.month, 11);
  ASSERT_EQ(r.packet.messages.size(), 2u);
  EXPECT_EQ(r.packet.messages[1].text, "AREA:PELNIX\rsecond\r");
  EXPECT_EQ(r.packet.messages[0].fromName, "Board");
  // The 2+ marks: capability word and its byte-swapped copy.
  EXPECT_EQ(bytes.substr(40, 2), std::string("\x00\x01", 2));
  EXPECT_EQ(bytes.substr(44, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
}

TEST(Packet, PointGivenAsAuxiliaryNetIsRead) {
  std::string bytes = WritePacket(Sample());
  // Offset 20 holds the origin net and 38 the auxiliary net. As the origin has a point, the reader
  // must replace 0xFFFF with the 99 from offset 38.
  Put16(bytes, 20, 0xFFFF);
  Put16(bytes, 38, 99);
  PacketRead r = ReadPacket(bytes);
  ASSERT_TRUE(r.Good()) << r.fault;
  EXPECT_EQ(r.packet.origin, (FtnAddress{99, 99, 2, 1}));
}

TEST(Packet, EveryFaultMakesThePacketBad) {
  const std::string good = WritePacket(Sample());
  const std::size_t message = kPacketHeaderSize;
  // The type word and six numbers take 14 bytes and the date 20, so the date starts at 58 + 14 =
  // 72 and the To name at 92.
  const std::size_t date = message + 14;
  const std::size_t to = date + 20;
  struct Case {
    const char* name;
    std::string bytes;
  };
  auto with = [&](std::size_t at, std::string_view replacement) {
    std::string b = good;
    // Replaces as many bytes as it puts in, so everything behind keeps its offset.
    b.replace(at, replacement.size(), replacement);
    return b;
  };
  auto with16 = [&](std::size_t at, uint16_t v) {
    std::string b = good;
    Put16(b, at, v);
    return b;
  };
  // The good bytes end in the last text's NUL and the two zero bytes of the end mark. Cutting 2
  // bytes therefore loses only the mark, and cutting 3 loses the text's NUL too. The 40 letters
  // run past the 36 bytes a To name may take with its NUL.
  const Case kCases[] = {
      {"empty", ""},
      {"header cut", good.substr(0, 57)},
      {"no end mark", good.substr(0, good.size() - 2)},
      {"end mark cut", good.substr(0, good.size() - 1)},
      {"message cut in its fixed part", good.substr(0, message + 10)},
      {"text without its NUL", good.substr(0, good.size() - 3)},
      {"packet type 1", with16(18, 1)},
      {"month 12", with16(6, 12)},
      {"day 0", with16(8, 0)},
      {"hour 24", with16(10, 24)},
      {"zone 0", with16(46, 0)},
      {"message type 3", with16(message, 3)},
      {"message date no date", with(date, "32 Dec 26  12:34:56")},
      {"message month unknown", with(date, "25 Dez 26  12:34:56")},
      {"message date without its NUL", with(date, std::string(20, '1'))},
      {"To past its field", with(to, std::string(40, 'x'))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ReadPacket(c.bytes).Good());
  }
}

TEST(Packet, MessageDateForms) {
  struct Case {
    const char* date;
    bool good;
  };
  // The fifth date has the right length of 19, but one blank where the form needs two.
  const Case kCases[] = {
      {"25 Dec 26  12:34:56", true},
      {" 5 Dec 26  02:04:06", true},
      {"Thu 25 Dec 26 12:34", true},
      {"25 Dec 26  24:00:00", false},
      {"25 Dec 26 12:34:56 ", false},
      {"Thx 25 Dec 26 12:34", false},
      {"", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(ValidMessageDate(c.date), c.good);
  }
}
