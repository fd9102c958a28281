// The state file of net_state.h: a first line that names it, then one line
// per value, "name number" with hashes in hexadecimal.
#include "net/net_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files/posix_replacement.h"

namespace {

// Keeps the program's memory as text and moves it to and from the disk. WriteNetState and
// ReadNetState are counterparts that touch no file: a name or number base changed in one must
// change in the other. LoadNetState and SaveNetState put the file around them and the path in
// front of each fault. Lists go out in their order and come back through Remember, so order and
// limits survive the trip.
constexpr std::string_view kFirstLine = "pelnix-net state 1";

std::string Hex(uint64_t v) {
  // Sixteen digits hold the largest 64-bit value; to_chars writes no terminator, so the string is
  // cut at r.ptr.
  char text[17];
  auto r = std::to_chars(text, text + sizeof text, v, 16);
  return std::string(text, r.ptr);
}

bool Number(std::string_view text, uint64_t& v, int base) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // The whole text must be the number: 12x stops before the end and fails, as do an empty text and
  // a value too large for 64 bits.
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

}  // namespace

uint64_t TextHash(std::string_view text) {
  // The hashes are stored in the state file, so other constants here would leave the saved lists
  // matching nothing.
  uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

void Remember(std::deque<uint64_t>& list, uint64_t hash, std::size_t kept) {
  list.push_back(hash);
  while (list.size() > kept) list.pop_front();
}

bool Holds(const std::deque<uint64_t>& list, uint64_t hash) {
  return std::find(list.begin(), list.end(), hash) != list.end();
}

std::string WriteNetState(const NetState& s) {
  std::string text = std::string(kFirstLine) + "\n";
  // No position line means that no export has run; writing one with offset 0 would instead read
  // back as a finished export.
  if (s.exported) text += "position " + std::to_string(s.offset) + " " + Hex(s.lastHash) + "\n";
  text += "serial " + std::to_string(s.serial) + "\n";
  for (uint64_t h : s.recentExported) text += "exported " + Hex(h) + "\n";
  for (uint64_t h : s.imported) text += "imported " + Hex(h) + "\n";
  for (uint64_t h : s.seen) text += "seen " + Hex(h) + "\n";
  return text;
}

bool ReadNetState(std::string_view text, NetState& s, std::string& fault) {
  s = NetState{};
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (++number == 1) {
      if (line != kFirstLine) {
        fault = "it is no state file of pelnix-net";
        return false;
      }
      continue;
    }
    std::size_t blank = line.find(' ');
    std::string_view name = line.substr(0, blank);
    std::string_view value = blank == std::string_view::npos ? "" : line.substr(blank + 1);
    uint64_t v = 0;
    bool good = true;
    if (name == "position") {
      std::size_t second = value.find(' ');
      good = second != std::string_view::npos && Number(value.substr(0, second), s.offset, 10) &&
             Number(value.substr(second + 1), s.lastHash, 16);
      s.exported = true;
    } else if (name == "serial") {
      good = Number(value, v, 10) && v <= UINT32_MAX;
      s.serial = static_cast<uint32_t>(v);
    } else if (name == "exported" && (good = Number(value, v, 16))) {
      Remember(s.recentExported, v, kExportedKept);
    } else if (name == "imported" && (good = Number(value, v, 16))) {
      Remember(s.imported, v, kImportedKept);
    } else if (name == "seen" && (good = Number(value, v, 16))) {
      Remember(s.seen, v, kSeenKept);
    } else if (name != "exported" && name != "imported" && name != "seen") {
      good = false;
    }
    if (!good) {
      fault = "line " + std::to_string(number) + " is damaged";
      return false;
    }
  }
  if (number == 0) {
    fault = "it is empty";
    return false;
  }
  return true;
}

bool LoadNetState(const std::string& path, NetState& state, std::string& fault) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Only a missing file counts as a fresh state. Taking another failure, such as a denied read,
    // for one would let the next save wipe out what was remembered.
    if (errno == ENOENT) {
      state = NetState{};
      return true;
    }
    fault = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (ReadNetState(text, state, fault)) return true;
  fault = path + ": " + fault;
  return false;
}

bool SaveNetState(const std::string& path, const NetState& state, std::string& fault) {
  platform::Replacement replacement;
  int fd = platform::CreateReplacement(path, replacement);
  if (fd < 0) {
    fault = path + ": a new state file cannot be made beside it";
    return false;
  }
  std::string text = WriteNetState(state);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so it is reported as a full disk.
      fault = path + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      platform::DropReplacement(fd, replacement);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  platform::FileAction failed{};
  if (int err = platform::CommitReplacement(fd, replacement, failed); err != 0) {
    fault = path + ": " + std::strerror(err);
    return false;
  }
  return true;
}
