// The FOSSIL_COM value parser: every form, the PORT stand-in, and values
// that must be refused rather than guessed at.
#include "platform/line/line_choice.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Kind = LineChoice::Kind;

// Each row names the kind and all the fields it expects, and the fields a kind does not use must
// keep their defaults (-1 or empty), so a value leaking into the wrong field fails too.
TEST(LineChoice, ParsesEveryForm) {
  struct Case {
    const char* value;
    Kind kind;
    std::string path;
    int descriptor;
    std::string host;
    std::string tcpPort;
  };
  // The brackets of an IPv6 host are stripped, "tcp:[::1]:2323" giving host "::1", and 65535 is
  // the highest TCP port taken.
  const Case kCases[] = {
      {"none", Kind::kNone, "", -1, "", ""},
      {"/dev/ttyUSB0", Kind::kDevice, "/dev/ttyUSB0", -1, "", ""},
      {"/dev/pts/3", Kind::kDevice, "/dev/pts/3", -1, "", ""},
      {"fd:3", Kind::kDescriptor, "", 3, "", ""},
      {"fd:0", Kind::kDescriptor, "", 0, "", ""},
      {"telnet:12", Kind::kTelnet, "", 12, "", ""},
      {"fd:PORT", Kind::kDescriptor, "", 7, "", ""},
      {"telnet:PORT", Kind::kTelnet, "", 7, "", ""},
      {"tcp:127.0.0.1:5001", Kind::kTcp, "", -1, "127.0.0.1", "5001"},
      {"tcp:board.local:23", Kind::kTcp, "", -1, "board.local", "23"},
      {"tcp:[::1]:2323", Kind::kTcp, "", -1, "::1", "2323"},
      {"tcp:localhost:65535", Kind::kTcp, "", -1, "localhost", "65535"},
  };
  for (const Case& c : kCases) {
    // EXPECT failures do not stop the loop, so the trace tells which row failed.
    SCOPED_TRACE(c.value);
    // The port parameter is 7, a number no row spells out, so a descriptor of 7 can only come from
    // PORT.
    LineChoice choice = ParseLineChoice(c.value, 7);
    EXPECT_EQ(choice.kind, c.kind) << choice.error;
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.descriptor, c.descriptor);
    EXPECT_EQ(choice.host, c.host);
    EXPECT_EQ(choice.tcpPort, c.tcpPort);
  }
}

TEST(LineChoice, RefusesWhatItDoesNotUnderstand) {
  struct Case {
    const char* value;
    const char* says;
  };
  // Prefixes and words are case-sensitive, a trailing space spoils a number, and 0 and 65536 lie
  // just outside the TCP port range.
  const Case kCases[] = {
      {"serial", "unknown line"},
      {"NONE", "unknown line"},
      {"dev/ttyS0", "unknown line"},
      {"FD:3", "unknown line"},
      {"fd:", "bad descriptor number"},
      {"fd:-1", "bad descriptor number"},
      {"fd:3 ", "bad descriptor number"},
      {"fd:port", "bad descriptor number"},
      {"telnet:99999999999", "bad descriptor number"},
      {"tcp:", "expected tcp:HOST:PORT"},
      {"tcp:host", "expected tcp:HOST:PORT"},
      {"tcp::23", "no host"},
      {"tcp:host:0", "bad TCP port"},
      {"tcp:host:65536", "bad TCP port"},
      {"tcp:host:telnet", "bad TCP port"},
      {"tcp:[::1]2323", "expected tcp:[ADDRESS]:PORT"},
      {"tcp:[::1", "expected tcp:[ADDRESS]:PORT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    LineChoice choice = ParseLineChoice(c.value, 7);
    EXPECT_EQ(choice.kind, Kind::kBad);
    // Only part of the message is matched, so its remaining wording may change freely.
    EXPECT_NE(choice.error.find(c.says), std::string::npos) << choice.error;
  }
}

}  // namespace
}  // namespace platform
