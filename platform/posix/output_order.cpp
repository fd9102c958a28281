// The order of output_order.h and the run's one owner of it.
#include "platform/posix/output_order.h"

#include "platform/posix/console_output.h"

namespace platform {

void OutputOrder::FlushLocalScreen() {
  if (screen_ != nullptr) screen_->Flush();
}

bool OutputOrder::LineMayFollow() {
  FlushLocalScreen();
  return screen_ == nullptr || !screen_->Failed();
}

void OutputOrder::FlushBoth() {
  FlushLocalScreen();
  if (line_ != nullptr) line_->Flush();
}

OutputOrder& TheOutputOrder() {
  static constinit OutputOrder order;
  return order;
}

}  // namespace platform
