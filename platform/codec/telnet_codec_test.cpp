// The telnet codec on byte strings: what reaches the kit, what is answered,
// and what the caller receives, also when sequences are split across reads.
#include "platform/codec/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Both strings gather over all reads, so a case states the joined result and not which read
// produced which byte.
struct Decoded {
  std::string data;
  std::string replies;
};

// Feeds the reads in order to one decoder, as the line would.
Decoded Feed(TelnetDecoder& d, const std::vector<std::string>& reads) {
  Decoded out;
  for (const std::string& r : reads) {
    std::vector<uint8_t> data(r.size());
    // The worst case is a read that brings just the last byte of a negotiation: a lone option byte
    // after IAC DO in earlier reads yields three reply bytes, hence 3 per input byte and not 1.
    std::vector<uint8_t> replies(3 * r.size());
    TelnetDecoded got = TelnetDecode(d, reinterpret_cast<const uint8_t*>(r.data()), r.size(),
                                     data.data(), replies.data());
    // Both buffers are sized for the worst case and zero-filled, so the counts decide what is
    // kept; appending a whole buffer would add stray NULs to the result.
    out.data.append(data.begin(), data.begin() + static_cast<long>(got.dataCount));
    out.replies.append(replies.begin(), replies.begin() + static_cast<long>(got.replyCount));
  }
  return out;
}

const std::string IAC = "\xff";
// The verbs, SB and SE already carry their IAC, while the options below are bare bytes: DO + ECHO
// is the full sequence FF FD 01.
const std::string DO = "\xff\xfd";
const std::string DONT = "\xff\xfe";
const std::string WILL = "\xff\xfb";
const std::string WONT = "\xff\xfc";
const std::string SB = "\xff\xfa";
const std::string SE = "\xff\xf0";
const std::string ECHO = "\x01";
const std::string SGA = "\x03";
// Built by count, because a string made from the literal "\0" stops at the NUL and is empty; DO +
// BINARY would then lack its option byte and leave the decoder waiting for one.
const std::string BINARY = std::string(1, '\0');
const std::string TTYPE = "\x18";
const std::string NAWS = "\x1f";

TEST(TelnetCodec, DecodesDataAndAnswersNegotiation) {
  struct Case {
    const char* name;
    // Each element is one TelnetDecode call on the same decoder, so a split between elements tests
    // the state carried from read to read.
    std::vector<std::string> reads;
    std::string data;
    std::string replies;
  };
  // Literals with a NUL inside need their length spelled out. "a\xff" and "b" stay separate
  // literals because a hex escape takes every hex digit after it, and b is one.
  const Case kCases[] = {
      {"plain bytes pass", {"hello"}, "hello", ""},
      {"IAC IAC is 255",
       {"a" + IAC + IAC + "b"},
       "a\xff"
       "b",
       ""},
      {"IAC IAC split across reads",
       {"a" + IAC, IAC + "b"},
       "a\xff"
       "b",
       ""},
      {"CR LF is one CR", {"x\r\ny"}, "x\ry", ""},
      {"CR NUL is one CR", {std::string("x\r\0y", 4)}, "x\ry", ""},
      {"CR then LF in the next read", {"x\r", "\ny"}, "x\ry", ""},
      {"CR then NUL in the next read", {"x\r", std::string("\0y", 2)}, "x\ry", ""},
      {"CR CR LF keeps both CRs", {"\r\r\n"}, "\r\r", ""},
      {"a lone LF stays", {"a\nb"}, "a\nb", ""},
      {"a NUL not after CR stays", {std::string("a\0b", 3)}, std::string("a\0b", 3), ""},
      {"only one LF after CR goes", {"\r\n\n"}, "\r\n", ""},
      {"CR then 255 keeps 255", {"\r" + IAC + IAC}, "\r\xff", ""},
      {"we agree to echo", {DO + ECHO}, "", WILL + ECHO},
      {"we agree to suppress go-ahead", {DO + SGA}, "", WILL + SGA},
      {"we agree to binary", {DO + BINARY}, "", WILL + BINARY},
      {"we refuse other options", {DO + TTYPE}, "", WONT + TTYPE},
      {"a repeated request gets no second answer", {DO + ECHO + DO + ECHO}, "", WILL + ECHO},
      {"a repeated refusal gets no second answer", {DO + TTYPE, DO + TTYPE}, "", WONT + TTYPE},
      {"DONT is acknowledged once", {DONT + ECHO + DONT + ECHO}, "", WONT + ECHO},
      {"DO then DONT changes twice", {DO + ECHO + DONT + ECHO}, "", WILL + ECHO + WONT + ECHO},
      {"the peer may suppress go-ahead", {WILL + SGA}, "", DO + SGA},
      {"the peer may not echo", {WILL + ECHO}, "", DONT + ECHO},
      {"the peer's other options are refused", {WILL + NAWS}, "", DONT + NAWS},
      {"WONT is acknowledged once", {WONT + TTYPE + WONT + TTYPE}, "", DONT + TTYPE},
      {"our refusal echoed back is not answered", {WILL + ECHO + WONT + ECHO}, "", DONT + ECHO},
      {"negotiation split byte by byte", {IAC, "\xfd", ECHO, "z"}, "z", WILL + ECHO},
      {"subnegotiation is consumed",
       {"a" + SB + NAWS + std::string("\0\x50\0\x18", 4) + SE + "b"},
       "ab",
       ""},
      {"IAC IAC inside a subnegotiation does not end it",
       {SB + TTYPE + IAC + IAC + SE + "ok"},
       "ok",
       ""},
      {"subnegotiation split across reads",
       {SB + TTYPE,
        "\x01"
        "xyz" +
            IAC,
        "\xf0"
        "k"},
       "k",
       ""},
      {"a command ends an unterminated subnegotiation",
       {SB + TTYPE + "junk" + DO + ECHO + "x"},
       "x",
       WILL + ECHO},
      {"other commands are consumed",
       {"a" + IAC + "\xf1" + IAC + "\xf9" + IAC + "\xf6" + "b"},
       "ab",
       ""},
      {"negotiation between data bytes",
       {"ab" + DO + ECHO + WILL + SGA + "cd"},
       "abcd",
       WILL + ECHO + DO + SGA},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh decoder for each case, since option states and answer counts persist: after one DO
    // ECHO is agreed to, the next case's DO ECHO would get no answer.
    TelnetDecoder d;
    Decoded got = Feed(d, c.reads);
    EXPECT_EQ(got.data, c.data);
    EXPECT_EQ(got.replies, c.replies);
  }
}

// CR, LF and NUL go out unchanged, so the encoder adds no partner behind a CR; 255 alone grows.
TEST(TelnetCodec, EncodesDoublingIac) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case kCases[] = {
      {"", ""},
      {"abc\r\n", "abc\r\n"},
      {IAC, IAC + IAC},
      {"a" + IAC + IAC + "b", "a" + IAC + IAC + IAC + IAC + "b"},
      {std::string("\0\r", 2), std::string("\0\r", 2)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    // The extra byte keeps the vector non-empty for the "" case, so data() points at real storage
    // there too.
    std::vector<uint8_t> out(2 * c.in.size() + 1);
    std::size_t n =
        TelnetEncode(reinterpret_cast<const uint8_t*>(c.in.data()), c.in.size(), out.data());
    EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<long>(n)), c.out);
  }
}

// CR is left out because the decoder drops an LF or NUL right behind one, so data holding a CR
// need not come back byte for byte.
TEST(TelnetCodec, EveryByteButCrSurvivesTheRoundTrip) {
  std::vector<uint8_t> all;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    if (b != '\r') all.push_back(static_cast<uint8_t>(b));
  }
  std::vector<uint8_t> wire(2 * all.size());
  std::size_t n = TelnetEncode(all.data(), all.size(), wire.data());
  // Of the 255 values sent, just 255 itself is doubled, which makes 256 bytes on the wire.
  EXPECT_EQ(n, all.size() + 1);
  // Decoded one byte per read, the hardest split there is.
  TelnetDecoder d;
  std::vector<uint8_t> back;
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t data[1];
    uint8_t replies[3];
    TelnetDecoded got = TelnetDecode(d, &wire[i], 1, data, replies);
    EXPECT_EQ(got.replyCount, 0u);
    // The final two wire bytes are both 255: the first gives a dataCount of 0 and the second
    // completes the data byte, so d must live across the calls.
    back.insert(back.end(), data, data + got.dataCount);
  }
  EXPECT_EQ(back, all);
}

// Two decoders that answer each other must fall silent: whatever one side
// opens with, the exchange ends after a few rounds.
TEST(TelnetCodec, TwoDecodersNeverAnswerEachOtherForever) {
  // 0, 1 and 3 are options the codec agrees to on at least one side; 24, 31 and 200 are refused on
  // both.
  for (int option : {0, 1, 3, 24, 31, 200}) {
    for (uint8_t verb : {kTelnetWill, kTelnetWont, kTelnetDo, kTelnetDont}) {
      SCOPED_TRACE(testing::Message() << "verb " << int(verb) << " option " << option);
      TelnetDecoder a;
      TelnetDecoder b;
      std::string inFlight = {static_cast<char>(kTelnetIac), static_cast<char>(verb),
                              static_cast<char>(option)};
      int rounds = 0;
      // The cap turns an endless exchange into a failed expectation instead of a hung test.
      while (!inFlight.empty() && rounds < 10) {
        // Each side's replies become the other's input. DO ECHO to a brings WILL ECHO, b refuses
        // with DONT ECHO, a answers WONT ECHO, and b, which already holds the option disabled,
        // says nothing: four rounds.
        inFlight = Feed(rounds % 2 == 0 ? a : b, {inFlight}).replies;
        ++rounds;
      }
      EXPECT_TRUE(inFlight.empty());
    }
  }
}

// A peer that asks for an option and against it in one breath, and takes
// every answer for a new request, would flip the option back and forth with
// us for the whole call; the answers per option are capped.
TEST(TelnetCodec, APeerThatFlipsAnOptionIsNotAnsweredForever) {
  TelnetDecoder a;
  TelnetDecoder b;
  // Each pair ends in the opposite state from its first half, so both requests change the state
  // again every round, and answering on changes alone would not stop the exchange.
  std::string inFlight = DO + BINARY + DONT + BINARY + WILL + SGA + WONT + SGA;
  int rounds = 0;
  while (!inFlight.empty() && rounds < 100) {
    inFlight = Feed(rounds % 2 == 0 ? a : b, {inFlight}).replies;
    ++rounds;
  }
  EXPECT_TRUE(inFlight.empty());
  // With two answers per option in a round, a cap of 8 lasts each decoder four rounds; the ninth
  // round gets no reply, well within the bound of 32.
  EXPECT_LE(rounds, 4 * kTelnetAnswersPerOption);
}

}  // namespace
}  // namespace platform
