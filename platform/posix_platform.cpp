// The production binding of posix_platform.h: the one place that ties the
// parts to each other (the line to the keyboard, the output order to the
// line and the local screen), and the door's one held console output,
// flushed by every wait and by a restore hook on every way out.
#include "platform/posix_platform.h"

#include <poll.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/devices/fossil_line.h"
#include "platform/devices/posix_wait.h"
#include "platform/devices/terminal_keyboard.h"
#include "platform/files/posix_files.h"
#include "platform/posix/console_output.h"
#include "platform/posix/error_line.h"
#include "platform/posix/local_charset.h"
#include "platform/posix/output_order.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_end.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/restore_hooks.h"
#include "platform/posix/standard_streams.h"

namespace platform {
namespace {

// Static storage, so the end-of-run hook can reach it from a signal handler.
std::optional<HeldConsoleFiles> heldConsole;
// Written before the hook can run, so the hook only reads it.
std::string givenUpLine;

// Waits for standard output to take bytes, without ever changing its mode:
// the board shares that descriptor. A poll that fails says nothing of the
// screen; the write that follows finds out.
bool StandardOutputWritable(int timeoutMs) {
  pollfd p = {kStandardOutput, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;
}

// The end of the run: what is held goes out, and a screen given up is told
// of on standard error, if that takes the line at once (it may be the same
// stopped pipe). Async-signal-safe.
void EndConsoleOutput() {
  TheOutputOrder().FlushLocalScreen();
  if (!heldConsole || !heldConsole->GivenUp()) return;
  pollfd p = {kStandardError, POLLOUT, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) WriteErrorLine(givenUpLine);
}

}  // namespace

void BindPosixPlatform() {
  KeepStandardStreamsOpen();
  Platform& p = ThePlatform();
  p.files = &PosixFiles();
  p.keyboard = &PosixKeyboard();
  p.line = &FossilLine();
  p.clock = &PosixClock();
  p.wait = &PosixWait();
  p.environment = &PosixEnvironment();
  p.end = &PosixProcessEnd();
  TheOutputOrder().SetLine(&FossilLine());
  TieFossilLineToKeyboard(&PosixKeyboard());
  InstallSignalHandling();
}

void HoldConsoleOutput() {
  if (heldConsole) return;
  givenUpLine = "local screen: it took no output for " + std::to_string(kConsoleGiveUpMs / 1000) +
                " seconds while the caller was on the line; what the door showed from then on "
                "reached the caller only";
  heldConsole.emplace(*ThePlatform().files);
  heldConsole->ShowCp437AsUtf8(LocalTerminalSpeaksUtf8(kStandardOutput));
  heldConsole->GiveUpWhen({FossilLineHasLiveCaller, StandardOutputWritable});
  ThePlatform().files = &*heldConsole;
  TheOutputOrder().SetLocalScreen(&*heldConsole);
  AddRestoreHook(EndConsoleOutput);
}

}  // namespace platform
