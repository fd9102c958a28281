// The fields of a recent-wall template: `@N@` stands for the Nth newest
// entry (N from 1 to 99), `@N:W@` for that entry padded with blanks or cut
// to W characters (W from 1 to 255), and `@@` for one `@`. The numbers are
// written without leading zeros. Anything else that starts with `@` is no
// field, and its `@` is copied as it is.
#pragma once

#include <cstddef>
#include <cstdint>

struct TemplateField {
  uint8_t entry = 0;   // 1 to 99; 0 for `@@`
  uint16_t width = 0;  // 1 to 255; 0 for the entry as it is
};

// The longest field, `@99:255@`.
constexpr std::size_t kLongestField = 8;
// MatchField's answer when the bytes end before the field does.
constexpr std::size_t kFieldNeedsMore = SIZE_MAX;

// The field that the `n` bytes from an `@` begin with, and its length; 0
// when they begin no field. Where they end before a field could, and
// `more` says further bytes follow, kFieldNeedsMore.
std::size_t MatchField(const uint8_t* bytes, std::size_t n, bool more, TemplateField& field);
