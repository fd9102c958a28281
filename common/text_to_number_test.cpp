// Whole-number conversion: every rule on blanks, signs, bases, overflow and
// the error position, and the low bits a narrower field keeps.
#include "common/text_to_number.h"

#include <gtest/gtest.h>

namespace {

// Decimal overflow is reported in two places. In "2684354560" the first nine digits make
// 268435456, which is 0x10000000, so the tenth digit is refused at position 10. In "2684354559"
// they make one less, all ten digits are taken, and the range test after the loop gives the length
// + 1, 11.
TEST(TextToNumber, ValuesAndErrorPositions) {
  struct Case {
    const char* text;
    int32_t value;
    uint16_t errorPosition;
  } const kCases[] = {
      {"42", 42, 0},
      {"  42", 42, 0},
      {"42 ", 0, 3},
      {"12 ", 0, 3},
      {"-7", -7, 0},
      {"+7", 7, 0},
      {"007", 7, 0},
      {"$1F", 31, 0},
      {"$1f", 31, 0},
      {"-$10", -16, 0},
      {"$", 0, 2},
      {"\t5", 0, 1},
      {"", 0, 1},
      {"  ", 0, 3},
      {"+", 0, 2},
      {"-", 0, 2},
      {"x5", 0, 1},
      {"5x", 0, 2},
      {"- 5", 0, 2},
      {"+-5", 0, 2},
      {"$G", 0, 2},
      {"1F", 0, 2},
      {"2147483647", 2147483647, 0},
      {"-2147483648", INT32_MIN, 0},
      {"2147483648", 0, 11},
      {"-2147483649", 0, 12},
      // A further digit on a value of 0x10000000 or more is the error.
      {"4294967296", 0, 10},
      {"99999999999", 0, 10},
      {"268435456", 268435456, 0},
      {"2684354560", 0, 10},
      {"268435455", 268435455, 0},
      {"2684354559", 0, 11},
      {"-2684354559", 0, 12},
      {"00000000000000000042", 42, 0},
      {"$FFFFFFFF", -1, 0},
      {"$80000000", INT32_MIN, 0},
      {"$7FFFFFFF", 2147483647, 0},
      {"-$FFFFFFFF", 1, 0},
      {"$000000000001", 1, 0},
      {"$123456789", 0, 10},
      {"$100000000", 0, 10},
      {"300", 300, 0},
      {" 12", 12, 0},
  };
  for (const Case& c : kCases) {
    // The quotes make leading and trailing blanks, and the empty text, visible in a failure
    // message.
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    NumberResult r = TextToNumber(c.text);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.errorPosition, c.errorPosition);
  }
}

// 300 is 0x12C, and its low byte 0x2C is 44; -1 has all bits set, which gives 255. "abc" gives 0
// because a failed conversion returns the value 0, not because of its bits.
TEST(TextToNumber, NarrowFieldsKeepTheLowBits) {
  struct Case {
    const char* text;
    uint8_t byte;
  } const kCases[] = {{"300", 44}, {"-1", 255}, {"256", 0}, {"abc", 0}, {"14", 14}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_cast<uint8_t>(TextToNumber(c.text).value), c.byte);
  }
}

// The blank loop stops at index 255, the length, and the position is one more. 256 does not fit in
// a byte, so this case holds errorPosition to its wider type.
TEST(TextToNumber, AllBlanksOfAFullLengthTextArePosition256) {
  ShortText text(std::string(255, ' '));
  EXPECT_EQ(TextToNumber(text).errorPosition, 256);
}

}  // namespace
