/*
 * Holds the echomail text format to literal bytes: one post is built, compared as a whole and read
 * back, so the builder and the reader must agree on the layout. A table of raw texts then feeds
 * the reader line ends, empty lines, tear and Origin lines and malformed kludges. The last test
 * covers the step behind the reader, the translation of a line into CP437. The tests share no
 * state.
 */
#include "net/echomail_message.h"

#include <gtest/gtest.h>

#include "net/charset_text.h"

TEST(EchomailMessage, PostReadsBackWithItsKludges) {
  EchomailPost post{"PELNIX",       {99, 99, 2, 1}, 0x1a2b3c4d, "+0100",
                    "pelnix-net 1", "hi \xB0",      "Board"};
  std::string text = BuildEchomailText(post);
  // The literal is split before CHRS because C is a hex digit and would be read as part of the
  // \x01 escape.
  EXPECT_EQ(text,
            "AREA:PELNIX\r\x01MSGID: 99:99/2.1 1a2b3c4d\r\x01"
            "CHRS: CP437 2\r\x01TZUTC: +0100\r"
            "\x01PID: pelnix-net 1\rhi \xB0\r--- pelnix-net 1\r * Origin: Board (99:99/2.1)\r");
  EXPECT_EQ(text.find("SEEN-BY"), std::string::npos);
  EchomailRead r = ReadEchomailText(text);
  EXPECT_TRUE(r.fault.empty());
  EXPECT_TRUE(r.echomail);
  EXPECT_EQ(r.area, "PELNIX");
  EXPECT_EQ(r.msgid, "99:99/2.1 1a2b3c4d");
  EXPECT_EQ(r.msgidAddress, (FtnAddress{99, 99, 2, 1}));
  EXPECT_EQ(r.originAddress, (FtnAddress{99, 99, 2, 1}));
  EXPECT_EQ(r.charset, "CP437");
  EXPECT_EQ(r.firstLine, "hi \xB0");
}

TEST(EchomailMessage, OriginLineKeepsTo79Characters) {
  EchomailPost post{"A", {1, 2, 3, 4}, 1, "+0000", "p", "x", std::string(100, 'n')};
  std::string text = BuildEchomailText(post);
  std::size_t at = text.find(" * Origin:");
  std::size_t end = text.find('\r', at);
  // The frame takes 11 characters in front and 10 for the address, so 58 of the 100 n's are left:
  // 11 + 58 + 10 = 79.
  EXPECT_EQ(end - at, 79u);
  EXPECT_EQ(text.substr(end - 10, 10), " (1:2/3.4)");
}

TEST(EchomailMessage, FirstBodyLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string line;
    std::string fault;
  };
  const Case kCases[] = {
      {"after kludges", "AREA:X\r\x01MSGID: 1:2/3 00000001\rbody\rmore\r", "body", ""},
      {"LF after CR", "AREA:X\r\n\x01PID: x\r\nbody\r\n", "body", ""},
      {"empty lines passed", "AREA:X\r\r\x01\x1A\r  \r", "  ", ""},
      {"control bytes dropped",
       "AREA:X\ra\x1A\x07"
       "b\x7F\r",
       "ab", ""},
      {"only tear, origin, seen-by", "AREA:X\r---\r * Origin: o (1:2/3)\rSEEN-BY: 2/3\r", "", ""},
      {"tear with program", "AREA:X\r--- prog\rreal\r", "real", ""},
      {"MSGID without serial", "AREA:X\r\x01MSGID: 1:2/3\rb\r", "", "a MSGID has no serial number"},
      {"MSGID serial not hex", "AREA:X\r\x01MSGID: 1:2/3 0000000g\rb\r", "",
       "a MSGID has no serial number"},
      {"CHRS without level",
       "AREA:X\r\x01"
       "CHRS: UTF-8\rb\r",
       "", "a CHRS is malformed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EchomailRead r = ReadEchomailText(c.text);
    EXPECT_EQ(r.fault, c.fault);
    // A malformed kludge ends the reading before the body is reached, so the first line means
    // nothing in those cases.
    if (c.fault.empty()) {
      EXPECT_EQ(r.firstLine, c.line);
    }
  }
  EXPECT_FALSE(ReadEchomailText("no area\r").echomail);
  // Another network's MSGID origin is kept for the seen list, with no address.
  EchomailRead other = ReadEchomailText("AREA:X\r\x01MSGID: <a@b.c> 0000abcd\rb\r");
  EXPECT_EQ(other.msgid, "<a@b.c> 0000abcd");
  EXPECT_FALSE(other.msgidAddress.has_value());
}

TEST(CharsetText, TranslatesKeepsOrRefuses) {
  struct Case {
    const char* charset;
    std::string in;
    std::optional<std::string> out;
  };
  // A character that CP437 lacks and a cut sequence each become one '?', while an unknown
  // character set refuses the whole text.
  const Case kCases[] = {
      {"UTF-8", "H\xC3\xA9llo \xE2\x96\x91", std::string("H\x82llo \xB0")},
      {"UTF-8", "\xE2\x82\xAC and cut \xC3", std::string("? and cut ?")},
      {"CP437", "\xB0\xB1", std::string("\xB0\xB1")},
      {"IBMPC", "\xB2", std::string("\xB2")},
      {"", "\xB2", std::string("\xB2")},
      {"LATIN-1", "\xE9", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(InCp437(c.in, c.charset), c.out);
  }
}
