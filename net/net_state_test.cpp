/*
 * Checks that a NetState survives being written as text and read back, that Remember drops the
 * oldest entries of a full list, and that ReadNetState refuses damaged text and gives a reason.
 */
#include "net/net_state.h"

#include <gtest/gtest.h>

TEST(NetState, WrittenStateReadsBack) {
  NetState s;
  s.exported = true;
  s.offset = 1234;
  s.lastHash = TextHash("line");
  s.serial = 0xFFFFFFFF;
  Remember(s.recentExported, 1, kExportedKept);
  Remember(s.imported, 0xabcdef, kImportedKept);
  Remember(s.seen, TextHash("1:2/3 00000001"), kSeenKept);
  NetState back;
  std::string fault;
  ASSERT_TRUE(ReadNetState(WriteNetState(s), back, fault)) << fault;
  // Comparing the two written texts covers whatever WriteNetState puts out, lists included,
  // without comparing the fields one by one.
  EXPECT_EQ(WriteNetState(back), WriteNetState(s));
  EXPECT_TRUE(back.exported);
  EXPECT_EQ(back.offset, 1234u);
}

TEST(NetState, ListsKeepTheirNewest) {
  std::deque<uint64_t> list;
  // Ten values go into a list kept to 3, so 0 to 6 fall off the front.
  for (uint64_t i = 0; i < 10; ++i) Remember(list, i, 3);
  EXPECT_EQ(list, (std::deque<uint64_t>{7, 8, 9}));
}

TEST(NetState, DamagedFileIsRefused) {
  const char* kCases[] = {"",
                          "other file\n",
                          "pelnix-net state 1\nposition 12\n",
                          "pelnix-net state 1\nseen xyz\n",
                          "pelnix-net state 1\nwhat 1\n",
                          "pelnix-net state 1\nserial 99999999999\n"};
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    NetState s;
    std::string fault;
    EXPECT_FALSE(ReadNetState(text, s, fault));
    EXPECT_FALSE(fault.empty());
  }
}
