// Fuzzes the text-file reads (ReadLine, ReadChar, AtEndOfFile,
// SkipLinesBefore, SeekText and opening again) over arbitrary file bytes
// against a reference model of the line rules: CR or CR LF ends a line, a
// lone LF is part of it (in a settings file it ends the line too), a line
// keeps its first 255 bytes, ReadLine and AtEndOfFile stop at 0x1A for good,
// ReadChar hands over every byte, 0x1A included, and gives 0x1A at the end;
// and TextPosition is always the model's place in the bytes.
//
// Input: byte 0 is the number k of operation bytes that follow (each picks
// ReadLine, ReadChar, AtEndOfFile, open again, a skip of lines up to an
// offset, or a seek; the offset and the count come from the same byte),
// byte k + 1 cuts every read of the file to that many bytes (0: none) and
// with its top bit set makes the file a settings file, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/io_error.h"
#include "common/text_file.h"
#include "fuzz/models.h"
#include "testing/fake_platform.h"

namespace {

void Fail(const char* what, std::size_t op) {
  std::fprintf(stderr, "text file: %s at operation %zu\n", what, op);
  std::abort();
}

TextFile File;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t ops = std::min<std::size_t>(data[0], size - 2);
  const uint8_t* op = data + 1;
  std::size_t readLimit = data[1 + ops] & 0x7F;
  const bool settings = (data[1 + ops] & 0x80) != 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 2 + ops), size - 2 - ops);

  platform::FakePlatform fake;
  fake.disk.Put("lines.txt", bytes);
  fake.disk.readLimit = readLimit;
  PendingIoError = 0;
  File = TextFile{};
  if (settings) {
    NameSettingsFile(File, "lines.txt");
  } else {
    NameTextFile(File, "lines.txt");
  }
  OpenForReading(File);
  fuzz::TextModel model{bytes, 0, settings};

  for (std::size_t i = 0; i < ops; ++i) {
    const uint64_t offset = uint64_t{op[i] / 6u} * 97u % (bytes.size() + 2);
    switch (op[i] % 6) {
      case 0:
        if (std::string(ReadLine(File).View()) != model.Line()) Fail("ReadLine", i);
        break;
      case 1:
        if (ReadChar(File) != model.Char()) Fail("ReadChar", i);
        break;
      case 2:
        if (AtEndOfFile(File) != model.AtEnd()) Fail("AtEndOfFile", i);
        break;
      case 3:
        OpenForReading(File);
        model.at = 0;
        break;
      case 4: {
        const uint32_t count = op[i] % 4 == 0 ? UINT32_MAX : op[i] % 7u;
        uint32_t skipped = 0;
        while (skipped < count && !model.AtEnd() && model.at < offset) {
          model.Line();
          ++skipped;
        }
        if (SkipLinesBefore(File, offset, count) != skipped) Fail("SkipLinesBefore", i);
        break;
      }
      default:
        SeekText(File, offset);
        model.at = offset;
        break;
    }
    if (PendingIoError != 0) Fail("a failure on a readable file", i);
    if (TextPosition(File) != model.at) Fail("TextPosition", i);
  }
  // Every line of the file, as a reader that counts lines takes them.
  OpenForReading(File);
  model.at = 0;
  for (std::size_t lines = 0; !model.AtEnd(); ++lines) {
    if (AtEndOfFile(File)) Fail("end of file before the model's", lines);
    if (std::string(ReadLine(File).View()) != model.Line()) Fail("ReadLine while counting", lines);
  }
  if (!AtEndOfFile(File)) Fail("no end of file where the model ends", 0);
  CloseTextFile(File);
  if (PendingIoError != 0) Fail("a failure on close", 0);
  return 0;
}
