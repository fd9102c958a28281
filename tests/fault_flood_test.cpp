// A caller who floods the line while the built door shows its screen:
// random bytes, telnet commands and negotiation, escape sequences cut short
// and whole, extended pairs. On a raw socket and on a telnet line, the run
// must end normally (the flood ends with Enter) or by the carrier loss (the
// caller hangs up in the middle of it), with exit code 0, and leave the
// entries file as it was or with one whole new line of at most the field's
// length, without CR or 0x1A. The seed is printed so a failure can be run
// again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"

namespace {

using e2e::DoorDirectory;
using e2e::DoorSession;

std::string LongScreen() {
  std::string screen;
  for (int i = 0; i < 4000; ++i) screen += "\x1b[1;3" + std::to_string(i % 8) + "m art line\r\n";
  return screen;
}

// One piece of hostile input.
std::string FloodPiece(std::mt19937& random) {
  static const std::vector<std::string> kPieces = {
      "\xff\xfd\x01",
      "\xff\xfb\x03",
      "\xff\xfe\x00",
      "\xff\xfc\x01",
      "\xff\xfb\x18",
      "\xff\xfa\x18\x00xterm\xff\xf0",
      "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0",
      "\xff\xff",
      "\xff\xf1",
      "\xff\xf4",
      "\x1b[A",
      "\x1b[B",
      "\x1b[2~",
      "\x1b[",
      "\x1b",
      "\x1bOA",
      "\x1b[1;5D",
      std::string("\0H", 2),
      std::string("\0", 1),
      "\x1a",
      "\x7f",
      "\b\b\b",
      "\r\n",
      std::string("\r\0", 2),
  };
  if (random() % 3 != 0) return kPieces[random() % kPieces.size()];
  std::string bytes(1 + random() % 16, '\0');
  for (char& b : bytes) b = static_cast<char>(random() % 256);
  return bytes;
}

std::string Flood(std::mt19937& random, std::size_t size, bool withEnter) {
  std::string flood;
  while (flood.size() < size) flood += FloodPiece(random);
  if (!withEnter) std::erase(flood, '\r');
  return flood;
}

TEST(FaultFlood, AFloodingCallerNeverBreaksTheRun) {
  struct Case {
    const char* name;
    const char* line;
    bool hangUp;  // in the middle of the flood; otherwise it ends with Enter
  };
  const Case kCases[] = {
      {"raw socket, ends with Enter", "fd:3", false},
      {"raw socket, hangs up", "fd:3", true},
      {"telnet, ends with Enter", "telnet:3", false},
      {"telnet, hangs up", "telnet:3", true},
  };
  const unsigned seed = std::random_device{}();
  RecordProperty("seed", static_cast<int>(seed));
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string old = "old entry\r\n";
  for (const Case& c : kCases) {
    for (int run = 0; run < 5; ++run) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
      DoorDirectory dir;
      e2e::FillDoorFiles(dir, LongScreen(), old);
      DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()},
                       {std::string("FOSSIL_COM2=") + c.line});
      // The flood goes out in pieces while the screen is being shown.
      for (int piece = 0; piece < 24; ++piece) {
        door.SendCaller(Flood(random, 2048, !c.hangUp));
        door.WaitForCaller("\xfe never sent", 5);
      }
      if (c.hangUp) {
        door.StopSending();
      } else {
        // Ends an unfinished subnegotiation, then Enter, also after a
        // sequence that takes the first CR as its last byte.
        door.SendCaller("\xff\xf0zz\r\r\r");
      }
      ASSERT_EQ(door.Wait(), 0) << "the run did not end normally";
      const std::string& local = door.Local();
      // Without Enter the flood can still end the entry: an extended pair
      // 0, 27 is the Escape key; the run then ends normally before the loss.
      const bool lost = local.ends_with(e2e::LossEnding(e2e::kHangUp)) ||
                        local.ends_with(e2e::LossEnding(e2e::kCarrierLost));
      EXPECT_TRUE(local.ends_with(e2e::kFarewell) || (c.hangUp && lost))
          << local.substr(local.size() > 100 ? local.size() - 100 : 0);
      std::string stored = dir.Read("pelnix.dat");
      ASSERT_TRUE(stored.starts_with(old)) << "the old entries changed";
      std::vector<std::string> lines;
      ASSERT_TRUE(e2e::SplitEntries(stored.substr(old.size()), lines)) << "a torn line";
      ASSERT_LE(lines.size(), 1u);
      if (!lines.empty()) {
        EXPECT_FALSE(lines[0].empty());
        EXPECT_LE(lines[0].size(), 40u);
        EXPECT_EQ(lines[0].find_first_of(std::string("\r\x1a", 2)), std::string::npos);
      }
    }
  }
}

}  // namespace
