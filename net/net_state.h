// What the net program remembers between runs, in one text file that is
// replaced as a whole and read and written only under the doors' lock:
// where the last export stopped (the offset behind the last line it took,
// and that line's hash), the recent exported lines' hashes (to find the
// place again by content when a moderation rewrite moved or removed that
// line), the hashes of the lines the import appended (so that the export
// takes none of them for a caller's), the hashes of the MSGIDs seen, and
// the last MSGID serial number used. Each list keeps only its newest
// members, so the file stays small.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

inline constexpr std::size_t kExportedKept = 256;
inline constexpr std::size_t kImportedKept = 1024;
inline constexpr std::size_t kSeenKept = 8192;

struct NetState {
  bool exported = false;  // an export has run: the position below holds
  uint64_t offset = 0;
  uint64_t lastHash = 0;
  uint32_t serial = 0;
  std::deque<uint64_t> recentExported;  // oldest first
  std::deque<uint64_t> imported;
  std::deque<uint64_t> seen;
};

// FNV-1a, 64 bits: the hash of a line's text or of a MSGID.
uint64_t TextHash(std::string_view text);

// Appends, dropping the oldest members past `kept`.
void Remember(std::deque<uint64_t>& list, uint64_t hash, std::size_t kept);
bool Holds(const std::deque<uint64_t>& list, uint64_t hash);

std::string WriteNetState(const NetState& state);
// False, with `fault` set, for text that is no state file.
bool ReadNetState(std::string_view text, NetState& state, std::string& fault);

// The state file by path: a missing file is a fresh state. False, with
// `fault` ("PATH: reason"), when it cannot be read or written.
bool LoadNetState(const std::string& path, NetState& state, std::string& fault);
bool SaveNetState(const std::string& path, const NetState& state, std::string& fault);
