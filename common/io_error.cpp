// The pending file-failure code, CheckIo with its run-time error report (and
// the platform's line on standard error about the file that failed), and the
// end of the run that writes out and closes the console.
#include "common/io_error.h"

#include <cstdlib>
#include <string_view>

#include "common/ansi.h"
#include "common/call_log.h"
#include "common/short_text.h"
#include "common/text_file.h"
#include "platform/seam/platform.h"

uint16_t PendingIoError = 0;

uint16_t TakeIoError() {
  uint16_t code = PendingIoError;
  PendingIoError = 0;
  return code;
}

namespace {

void CloseConsole() {
  if (Console().mode != FileMode::kClosed) CloseTextFile(Console());
}

std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void EndOnIoError(const char* file, unsigned line) {
  uint16_t code = PendingIoError;
  NoteCallOutcome(CallOutcome::kFailed, code);
  CloseConsole();
  // The report goes straight to the standard output, past the text-file
  // rules, so it is written even though a failure is pending.
  ShortText report = "Runtime error ";
  if (code < 100) report.Append('0');
  if (code < 10) report.Append('0');
  report.Append(NumToText(code));
  report.Append(" at ");
  report.Append(BaseName(file));
  report.Append(':');
  report.Append(NumToText(line));
  report.Append("\r\n");
  const auto* bytes = reinterpret_cast<const uint8_t*>(report.View().data());
  platform::TheFiles().Write(platform::kStandardOutput, bytes, report.Length());
  // Which file failed and why goes to standard error, for the sysop.
  platform::TheFiles().ReportFailure(code, "");
  platform::ThePlatform().end->End(static_cast<uint8_t>(code));
  std::abort();  // End never returns; the compiler cannot see that through the seam
}

void HaltProgram(uint8_t exitCode) {
  CloseConsole();
  platform::ThePlatform().end->End(exitCode);
  std::abort();  // End never returns; the compiler cannot see that through the seam
}
