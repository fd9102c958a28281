// Which entries a removal takes and what the file holds without them. A
// removed entry goes whole, its line end with it; every other byte stays as
// it was and where it was, the end marker and what stands behind it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "moderate/entry_list.h"
#include "moderate/moderate_failure.h"

// The entries of those numbers, in ascending order and each once; every
// number must be one the list has (1 to its count), else kOutOfRange.
Failure ChooseByNumber(const EntryList& list, const std::vector<uint64_t>& numbers,
                       std::vector<std::size_t>& chosen);
// The entries whose stored bytes hold the text, exactly and whole (not
// only their first 255); none is kNoMatch.
Failure ChooseByMatch(const EntryList& list, std::string_view bytes, std::string_view text,
                      std::vector<std::size_t>& chosen);

// The bytes without the chosen entries (numbers from 1, ascending).
std::string WithoutEntries(std::string_view bytes, const EntryList& list,
                           const std::vector<std::size_t>& chosen);
