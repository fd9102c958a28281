// ReturningText of board_name.h.
#include "door/board_name.h"

#include <cstddef>

namespace {

constexpr std::size_t kMaxBoardName = 60;
constexpr const char* kDefaultBoardName = "KoLVeRaN";

}  // namespace

ShortText ReturningText(const ShortText& boardLine) {
  ShortText name;
  // The limit is tested on the kept bytes, so dropped ones use up none of the 60.
  for (std::size_t i = 0; i < boardLine.Length() && name.Length() < kMaxBoardName; ++i) {
    const uint8_t c = boardLine[i];
    // c is unsigned, so bytes from 128 up pass the first test and are kept.
    if (c >= 32 && c != 127) name.Append(c);
  }
  if (name.Empty()) name = kDefaultBoardName;
  return ShortText("ReTuRNiNG To ") + name;
}
