// Round-robin node numbers with a live set; see node_table.h.
#include "trialhost/node_table.h"

namespace trialhost {

uint8_t NodeTable::Take() {
  for (int tried = 0; tried < kNodes; ++tried) {
    const int node = next_;
    next_ = node == kNodes ? 1 : node + 1;
    if (!live_[node]) {
      live_[node] = true;
      return static_cast<uint8_t>(node);
    }
  }
  return 0;
}

void NodeTable::Release(uint8_t node) {
  if (node != 0) live_[node] = false;
}

}  // namespace trialhost
