// Helpers for the kit's unit tests: a temporary directory that goes away with
// the test, a file of given bytes in it, and a fake platform with the kit's
// globals as they are at program start and the console on standard output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "platform/fake_platform.h"

namespace kit_test {

struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "doorkit-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes the file (and its directories) under this directory; the full path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = std::filesystem::path(path) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  std::string path;
};

// Bytes 0, 1, 2, ... modulo 251, so that a cut or a shift shows.
inline std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

struct FreshKit : platform::FakePlatform {
  FreshKit() {
    DoorState = DoorStateRecord{};
    PendingIoError = 0;
    OpenConsole(platform::kStandardOutput);
  }
};

}  // namespace kit_test
