// Helpers for the kit's unit tests: bytes that show a cut or a shift, a
// fake platform with the kit's globals as they are at program start and the
// console on standard output, and one with them as start-up leaves them for
// a call, with a watchdog on the fake time. Both make the globals fresh
// (fresh_records.h) before the fake platform is built and after it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text_file.h"
#include "doorkit/door_state.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace kit_test {

// Bytes 0, 1, 2, ... modulo 251, so that a cut or a shift shows.
inline std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

struct FreshKit : records_test::FreshKitRecords, platform::FakePlatform {
  FreshKit() { OpenConsole(platform::kStandardOutput); }
};

// Fake time after which a test that still waits is ended with exit code 253,
// so that a wrong key table or a key handled wrongly fails the test instead
// of hanging it.
inline constexpr uint64_t kWatchdogMs = 15 * 60 * 1000;

// Port 1 (COM2), a remote call unless localMode, nothing pending.
struct CallKit : records_test::FreshKitRecords, platform::FakePlatform {
  explicit CallKit(bool localMode = false) {
    DoorState.LocalMode = localMode;
    DoorState.ComPort = 1;
    OpenConsole(platform::kStandardOutput);
    wait.onWait = [this] {
      if (clock.monotonicMs > kWatchdogMs) end.End(253);
    };
  }
};

}  // namespace kit_test
