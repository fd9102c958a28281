// Files in a tosser's spool directories, each put there or moved aside
// whole and never over another file: a new packet is written under a
// hidden temporary name, synced, and linked to a free name (a tosser that
// looks for *.pkt sees it only complete); a bad packet is linked to a free
// name ending in ".bad" beside it before its own name goes.
#pragma once

#include <cstdint>
#include <string>

// Puts `bytes` into `directory` as XXXXXXXX.pkt (8 hex digits, the first
// free one from `seed` on); `placed` is its path. False, with `fault`, when
// it cannot, and nothing is left behind.
bool PlaceNewPacket(const std::string& directory, const std::string& bytes, uint32_t seed,
                    std::string& placed, std::string& fault);

// Renames the file to PATH.bad, or PATH.N.bad when that is taken.
bool MoveAside(const std::string& path, std::string& moved, std::string& fault);

// The whole file, at most `limit` bytes; false, with `fault`, when it
// cannot be read or is larger.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::string& bytes,
                   std::string& fault);
