// Text files as both programs use them: lines end at CR or CR LF, a 0x1A byte
// ends the file, writes are collected in a 128-byte buffer, and every failure
// is left in PendingIoError for the next CheckIo instead of being reported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_text.h"

enum class FileMode : uint8_t { kClosed, kReading, kWriting };

struct TextFile {
  static constexpr std::size_t kNameLength = 79;
  static constexpr std::size_t kWriteBufferSize = 128;
  static constexpr std::size_t kReadBufferSize = 16384;

  char name[kNameLength + 1] = {};
  FileMode mode = FileMode::kClosed;
  int handle = -1;
  bool isDevice = false;
  bool isStandardStream = false;
  uint8_t buffer[kReadBufferSize] = {};
  std::size_t fill = 0;      // bytes in the buffer
  std::size_t position = 0;  // next byte to read from the buffer
  bool endOfData = false;    // the operating system has no more bytes
};

void NameTextFile(TextFile& file, const ShortText& name);
void OpenForReading(TextFile& file);
void OpenForWriting(TextFile& file);
// Opens an existing file for writing after its text: the first 0x1A among
// its last 128 bytes and everything behind it are cut off first.
void OpenForAppending(TextFile& file);
void CloseTextFile(TextFile& file);

ShortText ReadLine(TextFile& file);
uint8_t ReadChar(TextFile& file);
bool AtEndOfFile(TextFile& file);

void WriteText(TextFile& file, const ShortText& text);
void WriteLineEnd(TextFile& file);

// The console: open for writing for the whole run, written out at the end of
// every write. The door's is standard output, the picker's standard error.
TextFile& Console();
void OpenConsole(int handle);
