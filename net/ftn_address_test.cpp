/*
 * Runs the address parser over a table of full, partial and out-of-range texts, then checks that
 * the formatter writes a point only when it is not 0.
 */
#include "net/ftn_address.h"

#include <gtest/gtest.h>

TEST(FtnAddress, ParsesOnlyFullAddressesInRange) {
  struct Case {
    const char* text;
    bool good;
    FtnAddress address;
  };
  const Case kCases[] = {
      {"99:99/2", true, {99, 99, 2, 0}},
      {"2:5020/1042.7", true, {2, 5020, 1042, 7}},
      {"1:2/3@fidonet", true, {1, 2, 3, 0}},
      {"1:65535/65535.65535", true, {1, 65535, 65535, 65535}},
      {"1:2/65536", false, {}},
      {"0:2/3", false, {}},
      {"2/3", false, {}},
      {"1:2", false, {}},
      {"1:2/3.", false, {}},
      {"1:2/3.4.5", false, {}},
      {"1:2/ 3", false, {}},
      {"1:2/3@", false, {}},
      {"1:-2/3", false, {}},
      {"", false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::optional<FtnAddress> a = ParseFtnAddress(c.text);
    // ASSERT rather than EXPECT, because the address is dereferenced below and must be there.
    ASSERT_EQ(a.has_value(), c.good);
    if (c.good) {
      EXPECT_EQ(*a, c.address);
    }
  }
  EXPECT_EQ(FormatFtnAddress({2, 5020, 1042, 7}), "2:5020/1042.7");
  EXPECT_EQ(FormatFtnAddress({99, 99, 2, 0}), "99:99/2");
}
