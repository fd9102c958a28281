// The system's global records as a run starts with them, for the unit tests
// that call the system's procedures one test after another in one process.
// FreshRecords sets them so when it is made and again when it goes, so that
// no test inherits a pending I/O code or a seed from the one before; Reset
// starts the next case or run within a test the same way. FreshKitRecords
// does the same and clears the door kit's DoorState too, for the test
// programs that link the kit. A test fixture takes one of them as its first
// base, so the records are fresh before anything of the fixture is built.
#pragma once

#include "common/io_error.h"
#include "common/random.h"
#include "doorkit/door_state.h"

namespace records_test {

struct FreshRecords {
  FreshRecords() { Reset(); }
  ~FreshRecords() { Reset(); }
  FreshRecords(const FreshRecords&) = delete;
  FreshRecords& operator=(const FreshRecords&) = delete;

  static void Reset() {
    PendingIoError = 0;
    RandomSeed = 0;
  }
};

struct FreshKitRecords {
  FreshKitRecords() { Reset(); }
  ~FreshKitRecords() { Reset(); }
  FreshKitRecords(const FreshKitRecords&) = delete;
  FreshKitRecords& operator=(const FreshKitRecords&) = delete;

  static void Reset() {
    FreshRecords::Reset();
    DoorState = DoorStateRecord{};
  }
};

}  // namespace records_test
