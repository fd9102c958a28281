// No caller line: for boards that hand the caller over standard input and
// output and start the door as a local call. The port opens, the carrier is
// never present, nothing arrives, and anything sent goes nowhere.
#include "platform/line/line_backend.h"

namespace platform {
namespace {

class NoLine final : public LineBackend {
 public:
  LineLook Look() override { return {}; }
  void Take() override {}
  void ReceiveTaken() override {}
  bool LooksWithoutTaking() const override { return true; }
  bool InputWaiting() override { return false; }
  bool HoldsLookedByte() const override { return false; }
  bool WriteAll(const uint8_t*, std::size_t, int) override { return true; }
  void WatchWhileBusy(LineKeyboard*) override {}
  bool CarrierPresent() override { return false; }
  int WaitHandle() const override { return -1; }
  void Release() override {}
};

NoLine noLine;

}  // namespace

LineBackend* OpenNoLine() { return &noLine; }

}  // namespace platform
