// Random bytes of an entries file for the tests that compare a reading with
// the plain one from the start: mostly letters, every kind of line end (a
// lone LF being part of its line under the text-file rules) and now and
// then a line past 255 characters.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace e2e {

inline std::string RandomWall(std::mt19937& random, std::size_t size) {
  std::string bytes;
  std::uniform_int_distribution<int> pick(0, 99);
  while (bytes.size() < size) {
    int p = pick(random);
    if (p < 70) {
      bytes += static_cast<char>('a' + p % 26);
    } else if (p < 78) {
      bytes += "\r\n";
    } else if (p < 84) {
      bytes += '\r';
    } else if (p < 92) {
      bytes += '\n';
    } else {
      bytes += std::string(static_cast<std::size_t>(pick(random)) * 5, 'z');
    }
  }
  return bytes;
}

}  // namespace e2e
