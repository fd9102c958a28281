// The relay's rules on byte strings, each direction fed in reads as they
// arrive: CP437 to UTF-8 and back around untouched telnet commands for a
// door that speaks telnet, and the host as the caller's telnet peer for a
// door that speaks none, with and without translation.
#include "trialhost/caller_relay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trialhost {
namespace {

constexpr RelayMode kTranslatingTelnetDoor{true, true};
constexpr RelayMode kTranslatingRawDoor{false, true};
constexpr RelayMode kRawDoor{false, false};

struct Case {
  const char* what;
  RelayMode mode;
  bool fromCaller;  // else from the door
  std::vector<std::string> reads;
  std::string toDoor;
  std::string toCaller;
};

const std::string kNul(1, '\0');
// DO ECHO and the window size 80 x 25, as a client sends them.
const std::string kWindowSize("\xff\xfd\x01\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 12);

const Case kCases[] = {
    // The door's screens to a UTF-8 caller, its telnet untouched.
    {"box drawing",
     kTranslatingTelnetDoor,
     false,
     {"\xc9\xcd\xbb"},
     "",
     "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},
    {"the 0xFE of a message, letters",
     kTranslatingTelnetDoor,
     false,
     {"\xfe caf\x82"},
     "",
     "\xe2\x96\xa0 caf\xc3\xa9"},
    {"control bytes and ANSI stay",
     kTranslatingTelnetDoor,
     false,
     {"\x1b[2J\r\n\a\b\x7f"},
     "",
     "\x1b[2J\r\n\a\b\x7f"},
    {"IAC IAC is the blank 255",
     kTranslatingTelnetDoor,
     false,
     {"a\xff\xff"
      "b"},
     "",
     "a\xc2\xa0"
     "b"},
    {"the door's negotiation passes",
     kTranslatingTelnetDoor,
     false,
     {"\xff\xfb\x01\xff\xfd\x03\x82"},
     "",
     "\xff\xfb\x01\xff\xfd\x03\xc3\xa9"},
    {"a command split across reads",
     kTranslatingTelnetDoor,
     false,
     {"a\xff", "\xfb", "\x01\x82"},
     "",
     "a\xff\xfb\x01\xc3\xa9"},
    {"subnegotiation bytes pass untranslated",
     kTranslatingTelnetDoor,
     false,
     {"\xff\xfa\x18\x82\xff\xff\xff\xf0\x82"},
     "",
     "\xff\xfa\x18\x82\xff\xff\xff\xf0\xc3\xa9"},
    {"a command inside a subnegotiation ends it",
     kTranslatingTelnetDoor,
     false,
     {"\xff\xfa\x18\x82\xff\xfb\x01\x82"},
     "",
     "\xff\xfa\x18\x82\xff\xfb\x01\xc3\xa9"},

    // A UTF-8 caller's typing to a door that speaks telnet.
    {"letters",
     kTranslatingTelnetDoor,
     true,
     {"caf\xc3\xa9 gr\xc3\xbc\xc3\x9f"},
     "caf\x82 gr\x81\xe1",
     ""},
    {"no CP437 form: dropped",
     kTranslatingTelnetDoor,
     true,
     {"a\xe2\x82\xac"
      "b\xe2\x98\xba"},
     "ab",
     ""},
    {"no UTF-8, a client's CP437: dropped", kTranslatingTelnetDoor, true, {"a\x82z"}, "az", ""},
    {"U+00A0 is 255, escaped", kTranslatingTelnetDoor, true, {"\xc2\xa0"}, "\xff\xff", ""},
    {"a typed 255 is no UTF-8", kTranslatingTelnetDoor, true, {"\xff\xffx"}, "x", ""},
    {"Enter and keys pass for the door's telnet",
     kTranslatingTelnetDoor,
     true,
     {"\r" + kNul + "\x1b[A\b"},
     "\r" + kNul + "\x1b[A\b",
     ""},
    {"the caller's negotiation passes to the door",
     kTranslatingTelnetDoor,
     true,
     {kWindowSize},
     kWindowSize,
     ""},
    {"a character split across reads",
     kTranslatingTelnetDoor,
     true,
     {"\xe2\x96", "\xa0!"},
     "\xfe!",
     ""},
    {"a character split by a telnet command",
     kTranslatingTelnetDoor,
     true,
     {"\xc3\xff\xf1\xa9"},
     "\xff\xf1\x82",
     ""},

    // A door on a line without telnet: the host is the caller's peer.
    {"the caller's commands answered, not passed",
     kTranslatingRawDoor,
     true,
     {"\xff\xfd\x01\xff\xfb\x1fh\xc3\xa9"},
     "h\x82",
     "\xff\xfb\x01\xff\xfe\x1f"},
    {"Enter's CR NUL and CR LF are one CR",
     kTranslatingRawDoor,
     true,
     {"a\r" + kNul + "b\r", "\nc"},
     "a\rb\rc",
     ""},
    {"the door's 255 is U+00A0",
     kTranslatingRawDoor,
     false,
     {"\xff\xfe"},
     "",
     "\xc2\xa0\xe2\x96\xa0"},
    {"untranslated: commands taken, 255 unescaped",
     kRawDoor,
     true,
     {"\xff\xfb\x1f"
      "a\xff\xff\x82\r\n"},
     "a\xff\x82\r",
     "\xff\xfe\x1f"},
    {"untranslated: the door's 255 escaped",
     kRawDoor,
     false,
     {"\xfe\xff\x82"},
     "",
     "\xfe\xff\xff\x82"},
};

TEST(CallerRelay, TranslatesAndSpeaksTelnetAsTheDoorsSideNeeds) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CallerRelay relay(c.mode);
    std::string toDoor, toCaller;
    for (const std::string& read : c.reads) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(read.data());
      if (c.fromCaller) {
        relay.FromCaller(bytes, read.size(), toDoor, toCaller);
      } else {
        relay.FromDoor(bytes, read.size(), toCaller);
      }
    }
    EXPECT_EQ(toDoor, c.toDoor);
    EXPECT_EQ(toCaller, c.toCaller);
  }
}

TEST(CallerRelay, BothDirectionsKeepTheirOwnState) {
  // A command begun by the door must not swallow the caller's next byte.
  CallerRelay relay(kTranslatingTelnetDoor);
  std::string toDoor, toCaller;
  const uint8_t doorIac[] = {0xff};
  relay.FromDoor(doorIac, 1, toCaller);
  const uint8_t typed[] = {0xc3, 0xa9};
  relay.FromCaller(typed, 1, toDoor, toCaller);
  const uint8_t doorRest[] = {0xfb, 0x01};
  relay.FromDoor(doorRest, 2, toCaller);
  relay.FromCaller(typed + 1, 1, toDoor, toCaller);
  EXPECT_EQ(toDoor, "\x82");
  EXPECT_EQ(toCaller, "\xff\xfb\x01");
}

}  // namespace
}  // namespace trialhost
