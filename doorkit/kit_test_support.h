// Helpers for the kit's unit tests: bytes that show a cut or a shift, and a
// fake platform with the kit's globals as they are at program start and the
// console on standard output.
#pragma once

#include <cstddef>
#include <string>

#include "common/io_error.h"
#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "platform/fake_platform.h"

namespace kit_test {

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
