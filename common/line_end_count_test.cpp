// The vector CR count against a byte-by-byte count: every length and start
// around the register widths and their four-register steps, spans long
// enough that a lane sees more than 255 CRs before it is added up, and the
// count that watches for the end marker.
#include "common/line_end_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::size_t Plain(const uint8_t* bytes, std::size_t n) {
  return static_cast<std::size_t>(std::count(bytes, bytes + n, uint8_t{13}));
}

TEST(LineEndCount, EveryLengthAndStartCountsAsByteByByte) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(600);
  // CR among its neighbours in value (12, 14) and the bytes with the high bit.
  const uint8_t kValues[] = {13, 13, 12, 14, 10, 0x8D, 0xFF, 'a'};
  for (uint8_t& b : bytes) b = kValues[random() % sizeof kValues];
  for (std::size_t start = 0; start < 40; ++start) {
    for (std::size_t n = 0; start + n <= bytes.size(); ++n) {
      ASSERT_EQ(CountCr(bytes.data() + start, n), Plain(bytes.data() + start, n))
          << "start " << start << ", length " << n;
    }
  }
}

TEST(LineEndCount, LongSpansOfCrsDoNotWrapALane) {
  struct Case {
    const char* name;
    std::size_t size;
    uint8_t other;  // every byte is CR but every seventh, which is this
  };
  const Case kCases[] = {
      {"only CRs, one lane's wrap many times over", 300 * 128 + 5, 13},
      {"CRs with LFs between", 1 << 20, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(c.size, 13);
    for (std::size_t i = 6; i < bytes.size(); i += 7) bytes[i] = c.other;
    EXPECT_EQ(CountCr(bytes.data(), bytes.size()), Plain(bytes.data(), bytes.size()));
  }
}

// The count that watches for the end marker gives the same count where
// none is there, and says so wherever one is: in the registers' part of the
// span and in the bytes behind it alike.
TEST(LineEndCount, TheWatchingCountSeesAMarkerAnywhere) {
  std::vector<uint8_t> bytes(700);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i % 5 == 0 ? 13 : 'a' + i % 7;
  for (std::size_t n : {0u, 1u, 31u, 127u, 128u, 129u, 600u, 700u}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(CountCrUnlessMarker(bytes.data(), n), Plain(bytes.data(), n));
    for (std::size_t at = 0; at < n; ++at) {
      std::vector<uint8_t> marked = bytes;
      marked[at] = 0x1A;
      ASSERT_EQ(CountCrUnlessMarker(marked.data(), n), kMarkerAmong) << "marker at " << at;
      ASSERT_EQ(CountCr(marked.data(), n), Plain(marked.data(), n)) << "marker at " << at;
    }
  }
}

}  // namespace
