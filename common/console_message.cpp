// The console lines and the halt of console_message.h.
#include "common/console_message.h"

#include "common/io_error.h"
#include "common/text_file.h"
#include "platform/seam/platform.h"

// Writes checked lines to the local console and ends a run behind one, passing the caller's place
// along so that a failed write is reported there.
void WriteConsoleLine(const ShortText& line, const char* at, unsigned atLine) {
  WriteText(Console(), line);
  WriteLineEnd(Console());
  CheckIo(at, atLine);
}

void HaltWithMessage(const ShortText& message, uint16_t failedCode, std::string_view note,
                     const char* at, unsigned atLine) {
  WriteConsoleLine(message, at, atLine);
  // Code 0 means no file failed, so nothing is reported.
  if (failedCode != 0) platform::TheFiles().ReportFailure(failedCode, note);
  HaltProgram(0);
}
