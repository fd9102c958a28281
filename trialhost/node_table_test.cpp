// Node numbers: handed out in turn, round from 255 to 1, never one that
// still has a live caller.
#include "trialhost/node_table.h"

#include <gtest/gtest.h>

namespace trialhost {
namespace {

TEST(NodeTable, GivesNodesInTurnEvenWhenEarlierOnesAreFree) {
  NodeTable nodes;
  EXPECT_EQ(nodes.Take(), 1);
  nodes.Release(1);
  EXPECT_EQ(nodes.Take(), 2);
  EXPECT_EQ(nodes.Take(), 3);
}

TEST(NodeTable, WrapsWithinOneTo255AndSkipsLiveNodes) {
  NodeTable nodes;
  for (int n = 1; n <= 255; ++n) ASSERT_EQ(nodes.Take(), n);
  EXPECT_EQ(nodes.Take(), 0) << "all nodes live";
  nodes.Release(7);
  nodes.Release(200);
  EXPECT_EQ(nodes.Take(), 7);
  EXPECT_EQ(nodes.Take(), 200);
  EXPECT_EQ(nodes.Take(), 0);
  nodes.Release(255);
  nodes.Release(1);
  EXPECT_EQ(nodes.Take(), 255);
  EXPECT_EQ(nodes.Take(), 1);
  EXPECT_EQ(nodes.Take(), 0);
}

}  // namespace
}  // namespace trialhost
