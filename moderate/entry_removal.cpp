// The choice of entries and the bytes left without them; entry_removal.h.
#include "moderate/entry_removal.h"

#include <algorithm>

namespace {

std::string EntriesHeld(std::size_t count) {
  if (count == 0) return "the file holds no entries";
  return "the file holds " + std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace

Failure ChooseByNumber(const EntryList& list, const std::vector<uint64_t>& numbers,
                       std::vector<std::size_t>& chosen) {
  chosen.clear();
  std::string missing;
  for (uint64_t n : numbers) {
    if (n == 0 || n > list.lines.size()) {
      missing += missing.empty() ? "" : ", ";
      missing += std::to_string(n);
    } else {
      chosen.push_back(static_cast<std::size_t>(n));
    }
  }
  if (!missing.empty()) {
    chosen.clear();
    return Fail(ExitCode::kOutOfRange,
                "no entry " + missing + ": " + EntriesHeld(list.lines.size()));
  }
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return {};
}

Failure ChooseByMatch(const EntryList& list, std::string_view bytes, std::string_view text,
                      std::vector<std::size_t>& chosen) {
  chosen.clear();
  for (std::size_t i = 0; i < list.lines.size(); ++i) {
    if (EntryText(bytes, list.lines[i]).find(text) != std::string_view::npos)
      chosen.push_back(i + 1);
  }
  if (chosen.empty()) {
    return Fail(ExitCode::kNoMatch, "no entry holds that text: " + EntriesHeld(list.lines.size()));
  }
  return {};
}

std::string WithoutEntries(std::string_view bytes, const EntryList& list,
                           const std::vector<std::size_t>& chosen) {
  std::string kept;
  kept.reserve(bytes.size());
  std::size_t from = 0;
  for (std::size_t n : chosen) {
    const EntryLine& line = list.lines[n - 1];
    kept.append(bytes.substr(from, line.start - from));
    from = line.end;
  }
  kept.append(bytes.substr(from));
  return kept;
}
