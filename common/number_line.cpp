// ReadNumberLine of number_line.h.
#include "common/number_line.h"

#include <string>
#include <string_view>

#include "common/io_error.h"
#include "common/shown_text.h"
#include "common/text_to_number.h"
#include "platform/seam/platform.h"

namespace {

// Reads one line, checks the read, and turns the trimmed text into a byte. Text that is no number
// is reported in a note that quotes the untrimmed line, escaped, and the run goes on.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks and tabs before and after it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

void ReportUnusable(const TextFile& file, unsigned lineNumber, bool missing,
                    std::string_view text) {
  std::string note(file.name.View());
  note += " line " + std::to_string(lineNumber);
  if (missing) {
    note += " is missing";
  } else if (Trimmed(text).empty()) {
    note += " is empty";
  } else {
    note += " \"" + ShownText(text, ShownAs::kEscaped) + "\" is no number";
  }
  note += ", 0 is used";
  platform::TheFiles().ReportNote(note);
}

}  // namespace

uint8_t ReadNumberLine(TextFile& file, unsigned lineNumber, const char* at, unsigned atLine) {
  // Asked before ReadLine, which gives an empty text for an empty line and for the end of the file
  // alike.
  const bool missing = AtEndOfFile(file);
  CheckIo(at, atLine);
  ShortText text = ReadLine(file);
  CheckIo(at, atLine);
  NumberResult number = TextToNumber(ShortText(Trimmed(text.View())));
  if (number.errorPosition != 0) ReportUnusable(file, lineNumber, missing, text.View());
  // 300 is 256 + 44 and gives 44; -1 gives 255.
  return static_cast<uint8_t>(number.value);
}
