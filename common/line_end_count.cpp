// The CR count of line_end_count.h, with GCC's and Clang's vector types:
// each byte lane of a register counts down once per CR it sees, four
// registers at a time so the loads overlap, and the lanes are added up
// before 255 rounds could wrap one. The 32-byte form is chosen once, from
// what the processor says it has.
#include "common/line_end_count.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kEndMarker = 0x1A;

using Lanes16 = uint8_t __attribute__((vector_size(16)));
using Mask16 = int8_t __attribute__((vector_size(16)));
using Lanes32 = uint8_t __attribute__((vector_size(32)));
using Mask32 = int8_t __attribute__((vector_size(32)));

// One register's bytes: a CR is all ones in its lane of the comparison's
// result, so subtracting that counts one; with watchMarker, a lane that saw
// a 0x1A is left non-zero in markers.
template <typename Lanes, typename Mask, bool watchMarker>
__attribute__((always_inline)) inline void Take(const uint8_t* at, Lanes& sum, Lanes& markers) {
  Lanes piece;
  std::memcpy(&piece, at, sizeof piece);
  sum -= reinterpret_cast<Lanes>(static_cast<Mask>(piece == kCr));
  if constexpr (watchMarker) {
    markers |= reinterpret_cast<Lanes>(static_cast<Mask>(piece == kEndMarker));
  }
}

// With watchMarker, gives kMarkerAmong where a 0x1A is among the bytes.
template <typename Lanes, typename Mask, bool watchMarker>
__attribute__((always_inline)) inline std::size_t CountIn(const uint8_t* bytes, std::size_t n) {
  constexpr std::size_t kWidth = sizeof(Lanes);
  constexpr std::size_t kStep = 4 * kWidth;
  std::size_t count = 0;
  std::size_t i = 0;
  Lanes markers = {};
  while (n - i >= kStep) {
    // Four sums of their own, kept in registers, so the four loads and
    // comparisons of a round run side by side.
    Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {};
    const std::size_t rounds = std::min<std::size_t>((n - i) / kStep, 255);
    for (std::size_t r = 0; r < rounds; ++r, i += kStep) {
      Take<Lanes, Mask, watchMarker>(bytes + i, s0, markers);
      Take<Lanes, Mask, watchMarker>(bytes + i + kWidth, s1, markers);
      Take<Lanes, Mask, watchMarker>(bytes + i + 2 * kWidth, s2, markers);
      Take<Lanes, Mask, watchMarker>(bytes + i + 3 * kWidth, s3, markers);
    }
    for (std::size_t lane = 0; lane < kWidth; ++lane) {
      count += std::size_t{s0[lane]} + s1[lane] + s2[lane] + s3[lane];
    }
  }
  bool marked = false;
  if constexpr (watchMarker) {
    for (std::size_t lane = 0; lane < kWidth; ++lane) marked |= markers[lane] != 0;
  }
  for (; i < n; ++i) {
    count += bytes[i] == kCr;
    marked |= watchMarker && bytes[i] == kEndMarker;
  }
  return marked ? kMarkerAmong : count;
}

#if defined(__x86_64__)
template <bool watchMarker>
__attribute__((target("avx2"))) std::size_t CountWide(const uint8_t* bytes, std::size_t n) {
  return CountIn<Lanes32, Mask32, watchMarker>(bytes, n);
}

bool HasWideRegisters() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

template <bool watchMarker>
std::size_t Count(const uint8_t* bytes, std::size_t n) {
#if defined(__x86_64__)
  if (HasWideRegisters()) return CountWide<watchMarker>(bytes, n);
#endif
  return CountIn<Lanes16, Mask16, watchMarker>(bytes, n);
}

}  // namespace

std::size_t CountCr(const uint8_t* bytes, std::size_t n) { return Count<false>(bytes, n); }

std::size_t CountCrUnlessMarker(const uint8_t* bytes, std::size_t n) {
  return Count<true>(bytes, n);
}
