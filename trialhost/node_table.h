// Node numbers for the trial host's callers: each new caller gets the next
// number after the last one given, 1 to 255 and round again, skipping nodes
// that still have a live caller, so no two callers ever share a node.
#pragma once

#include <bitset>
#include <cstdint>

namespace trialhost {

class NodeTable {
 public:
  static constexpr int kNodes = 255;

  // The node for a new caller, or 0 when all 255 are taken.
  uint8_t Take();
  void Release(uint8_t node);

 private:
  std::bitset<kNodes + 1> live_;  // index 0 is never used
  int next_ = 1;
};

}  // namespace trialhost
