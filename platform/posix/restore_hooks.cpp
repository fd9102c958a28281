// A fixed table of restore hooks, safe to run from a signal handler.
#include "platform/posix/restore_hooks.h"

#include <atomic>

namespace platform {
namespace {
constexpr int kMaxHooks = 8;
void (*hooks[kMaxHooks])() = {};
int hookCount = 0;
std::atomic_flag ran = ATOMIC_FLAG_INIT;
}  // namespace

void AddRestoreHook(void (*hook)()) {
  if (hookCount < kMaxHooks) hooks[hookCount++] = hook;
}

void RunRestoreHooks() {
  if (ran.test_and_set()) return;
  for (int i = hookCount - 1; i >= 0; --i) hooks[i]();
}

}  // namespace platform
