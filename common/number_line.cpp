// ReadNumberLine of number_line.h.
#include "common/number_line.h"

#include "common/io_error.h"
#include "common/text_to_number.h"

uint8_t ReadNumberLine(TextFile& file, const char* at, unsigned atLine) {
  ShortText text = ReadLine(file);
  CheckIo(at, atLine);
  return static_cast<uint8_t>(TextToNumber(text).value);
}
