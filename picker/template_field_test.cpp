// The template's fields, from the bytes that follow an `@`.
#include "picker/template_field.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks MatchField alone against a table of byte strings, each with the length it must return
// and, for a match, the entry and width. The same bytes can give two answers: "@1" is no field at
// the end of the template but needs more while bytes follow. "@123" is refused even then, since
// 123 is already past 99.
TEST(TemplateField, MatchesTheFieldsAndNothingElse) {
  struct Case {
    std::string bytes;
    bool more;
    std::size_t length;  // 0: no field
    uint8_t entry;
    uint16_t width;
  } const kCases[] = {
      {"@@", false, 2, 0, 0},
      {"@1@x", false, 3, 1, 0},
      {"@99@", false, 4, 99, 0},
      {"@5:30@", false, 6, 5, 30},
      {"@99:255@", false, 8, 99, 255},
      {"@1:1@", false, 5, 1, 1},
      {"@0@", false, 0, 0, 0},
      {"@100@", false, 0, 0, 0},
      {"@05@", false, 0, 0, 0},
      {"@1:0@", false, 0, 0, 0},
      {"@1:256@", false, 0, 0, 0},
      {"@1:030@", false, 0, 0, 0},
      {"@1:@", false, 0, 0, 0},
      {"@:5@", false, 0, 0, 0},
      {"@1x", false, 0, 0, 0},
      {"@1:5x", false, 0, 0, 0},
      {"@ ", false, 0, 0, 0},
      {"@", false, 0, 0, 0},
      {"@1", false, 0, 0, 0},
      {"@", true, kFieldNeedsMore, 0, 0},
      {"@1", true, kFieldNeedsMore, 0, 0},
      {"@12", true, kFieldNeedsMore, 0, 0},
      {"@1:", true, kFieldNeedsMore, 0, 0},
      {"@1:25", true, kFieldNeedsMore, 0, 0},
      {"@123", true, 0, 0, 0},
      {"@1:2555", true, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes + (c.more ? " (more to come)" : ""));
    TemplateField field;
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(MatchField(bytes, c.bytes.size(), c.more, field), c.length);
    // The field counts only after a match: for "@1:0@" MatchField has already set entry to 1 when
    // the width makes it return 0.
    if (c.length != 0 && c.length != kFieldNeedsMore) {
      EXPECT_EQ(field.entry, c.entry);
      EXPECT_EQ(field.width, c.width);
    }
  }
}

}  // namespace
