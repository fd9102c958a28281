// Fuzzes TextToNumber against a reference model of the conversion rules:
// leading blanks, an optional sign, decimal digits or "$" and hexadecimal
// digits, nothing else; the value 0 and the 1-based position of the first
// character not taken on an error (length + 1 when all were taken).
// The input's first 255 bytes are the text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/short_text.h"
#include "common/text_to_number.h"
#include "fuzz/models.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
  NumberResult got = TextToNumber(ShortText(text));
  fuzz::NumberModel want = fuzz::ModelNumber(text);
  if (got.value != want.value || got.errorPosition != want.position) {
    std::fprintf(stderr, "TextToNumber(\"%.*s\") gave %d at %u, the model %d at %u\n",
                 static_cast<int>(text.size()), text.data(), got.value, got.errorPosition,
                 want.value, want.position);
    std::abort();
  }
  return 0;
}
