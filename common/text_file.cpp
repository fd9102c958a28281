// The text files of text_file.h over the platform's Files.
#include "common/text_file.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/io_error.h"
#include "common/line_end_count.h"
#include "platform/codec/dos_codes.h"
#include "platform/seam/platform.h"

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndMarker = TextFile::kEndMarker;

using platform::TheFiles;

void ResetBuffer(TextFile& file) {
  file.fill = 0;
  file.position = 0;
  file.marker = 0;
  file.markerKnown = false;
  file.endOfData = false;
  file.bufferOffset = 0;
}

// Finds the first 0x1A in the buffer from `from` on, or gives the fill.
void FindMarker(TextFile& file, std::size_t from) {
  const void* found = std::memchr(file.buffer + from, kEndMarker, file.fill - from);
  file.marker = found != nullptr
                    ? static_cast<std::size_t>(static_cast<const uint8_t*>(found) - file.buffer)
                    : file.fill;
  file.markerKnown = true;
}

// Where the bytes of a line can run to in the buffer: the next 0x1A, or the
// buffer's end. Searched for when first needed in a piece (the count of
// whole lines watches for it on its own), again only after ReadChar took a
// 0x1A.
std::size_t LineLimit(TextFile& file) {
  if (!file.markerKnown || file.marker < file.position) FindMarker(file, file.position);
  return file.marker;
}

// Reads the next piece into the emptied buffer; false at the end of the
// data or when the read failed (the failure is then pending).
bool Refill(TextFile& file) {
  if (file.endOfData || PendingIoError != 0) return false;
  file.bufferOffset += file.fill;
  file.fill = 0;
  file.position = 0;
  platform::IoResult r = TheFiles().Read(file.handle, file.buffer, file.pieceSize);
  if (r.code != 0) {
    SetIoError(r.code);
    return false;
  }
  if (r.count == 0) {
    file.endOfData = true;
    return false;
  }
  file.fill = r.count;
  file.markerKnown = false;
  return true;
}

// Makes a byte available at the position.
inline bool Fetch(TextFile& file) { return file.position < file.fill || Refill(file); }

// Hands the collected bytes to the operating system. A device may take fewer
// bytes without that being a failure; a disk file may not.
void WriteOut(TextFile& file, const uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  platform::IoResult r = TheFiles().Write(file.handle, bytes, count);
  if (r.code != 0) {
    SetIoError(r.code);
  } else if (!file.isDevice && r.count < count) {
    SetIoError(platform::kDosDiskFull);
  }
}

// The collected bytes.
void WriteOut(TextFile& file) {
  WriteOut(file, file.buffer, file.fill);
  file.fill = 0;
}

enum class OpenKind { kRead, kWrite, kReplace };

platform::OpenMode PlatformMode(OpenKind kind) {
  switch (kind) {
    case OpenKind::kRead:
      return platform::OpenMode::kReadOnly;
    case OpenKind::kWrite:
      return platform::OpenMode::kCreate;
    case OpenKind::kReplace:
      break;
  }
  return platform::OpenMode::kReplace;
}

void Open(TextFile& file, OpenKind kind) {
  if (file.mode != FileMode::kClosed) CloseTextFile(file);
  ResetBuffer(file);
  file.writeThrough = false;
  file.isStandardStream = file.name.Empty();
  file.replacing = kind == OpenKind::kReplace && !file.isStandardStream;
  if (file.isStandardStream) {
    file.handle = kind == OpenKind::kRead ? platform::kStandardInput : platform::kStandardOutput;
  } else {
    platform::OpenResult r = TheFiles().Open(file.name.View(), PlatformMode(kind));
    if (r.code != 0) {
      SetIoError(r.code);
      file.mode = FileMode::kClosed;
      file.handle = -1;
      return;
    }
    file.handle = r.handle;
  }
  file.isDevice = TheFiles().IsCharacterDevice(file.handle);
  if (kind == OpenKind::kRead) {
    file.mode = FileMode::kReading;
    bool smallPieces = file.isStandardStream || file.isDevice;
    file.pieceSize = smallPieces ? TextFile::kDeviceReadSize : TextFile::kReadBufferSize;
    return;
  }
  file.mode = FileMode::kWriting;
  file.writeThrough = file.isDevice;
}

// Checks the rules every read or write starts with; false when it does
// nothing: a failure is pending, or the file is not open in that mode.
bool UseAllowed(TextFile& file, FileMode mode, uint16_t notOpenCode) {
  if (PendingIoError != 0) return false;
  if (file.mode != mode) {
    PendingIoError = notOpenCode;
    return false;
  }
  return true;
}

bool ReadAllowed(TextFile& file) {
  return UseAllowed(file, FileMode::kReading, platform::kDosNotOpenForInput);
}

bool WriteAllowed(TextFile& file) {
  return UseAllowed(file, FileMode::kWriting, platform::kDosNotOpenForOutput);
}

// The byte that ends the line in the span: the first CR, or in a settings
// file the first CR or LF; nullptr when none is there.
inline const uint8_t* FindLineEnd(const TextFile& file, const uint8_t* start, std::size_t n) {
  const auto* cr = static_cast<const uint8_t*>(std::memchr(start, kCr, n));
  if (!file.lfEndsLine) return cr;
  std::size_t before = cr != nullptr ? static_cast<std::size_t>(cr - start) : n;
  const auto* lf = static_cast<const uint8_t*>(std::memchr(start, kLf, before));
  return lf != nullptr ? lf : cr;
}

// Takes the bytes up to and with the next line end (CR, CR LF, and in a
// settings file a lone LF); stops before a 0x1A and at the end of the file.
inline void SkipRestOfLine(TextFile& file) {
  while (Fetch(file)) {
    std::size_t limit = LineLimit(file);
    if (file.position == limit) return;
    const uint8_t* start = file.buffer + file.position;
    const uint8_t* end = FindLineEnd(file, start, limit - file.position);
    if (end == nullptr) {
      file.position = limit;
      continue;
    }
    file.position += static_cast<std::size_t>(end - start) + 1;
    if (*end == kCr && Fetch(file) && file.buffer[file.position] == kLf) ++file.position;
    return;
  }
}

// Drops the lines that end in the buffer before `stop` and before the next
// 0x1A at once, where the lines end at CR alone: every CR there ends one
// line, and the next line starts behind the last of them (and its LF).
// Gives how many, 0 when no CR is there or more than `most` lines end
// there, for the caller to take them one by one. Where the piece was not
// searched for a 0x1A yet, the count watches for one and the search is
// made only when the count saw one.
uint32_t SkipWholeLines(TextFile& file, std::size_t stop, uint32_t most) {
  if (file.markerKnown) stop = std::min(stop, LineLimit(file));
  if (file.lfEndsLine || stop <= file.position) return 0;
  const uint8_t* start = file.buffer + file.position;
  const void* last = memrchr(start, kCr, stop - file.position);
  if (last == nullptr) return 0;
  std::size_t end = static_cast<std::size_t>(static_cast<const uint8_t*>(last) - file.buffer);
  std::size_t n = end - file.position + 1;
  std::size_t lines = file.markerKnown ? CountCr(start, n) : CountCrUnlessMarker(start, n);
  if (lines == kMarkerAmong) {
    FindMarker(file, file.position);
    return SkipWholeLines(file, stop, most);
  }
  if (lines > most) return 0;
  file.position = end + 1;
  if (Fetch(file) && file.buffer[file.position] == kLf) ++file.position;
  return static_cast<uint32_t>(lines);
}

}  // namespace

void NameTextFile(TextFile& file, const ShortText& name) {
  file.name = platform::DosName(name.View());
  file.mode = FileMode::kClosed;
  file.handle = -1;
  file.lfEndsLine = false;
  ResetBuffer(file);
}

void NameSettingsFile(TextFile& file, const ShortText& name) {
  NameTextFile(file, name);
  file.lfEndsLine = true;
}

void OpenForReading(TextFile& file) { Open(file, OpenKind::kRead); }
void OpenForWriting(TextFile& file) { Open(file, OpenKind::kWrite); }
void OpenForReplacing(TextFile& file) { Open(file, OpenKind::kReplace); }

void CloseTextFile(TextFile& file) {
  if (file.mode == FileMode::kClosed) {
    PendingIoError = platform::kDosFileNotOpen;
    return;
  }
  if (file.mode == FileMode::kWriting) WriteOut(file);
  if (!file.isStandardStream) {
    bool whole = file.replacing && PendingIoError == 0;
    SetIoError(whole ? TheFiles().Replace(file.handle) : TheFiles().Close(file.handle));
  }
  file.mode = FileMode::kClosed;
  file.handle = -1;
  ResetBuffer(file);
}

ShortText ReadLine(TextFile& file) {
  ShortText line;
  if (!ReadAllowed(file)) return line;
  // The line's bytes up to its end or a 0x1A, searched for a piece at a time.
  while (!line.Full() && Fetch(file)) {
    std::size_t limit = LineLimit(file);
    if (file.position == limit) break;
    const uint8_t* start = file.buffer + file.position;
    std::size_t span = std::min(limit - file.position, ShortText::kMaxLength - line.Length());
    const uint8_t* end = FindLineEnd(file, start, span);
    std::size_t taken = end != nullptr ? static_cast<std::size_t>(end - start) : span;
    line.Append(std::string_view(reinterpret_cast<const char*>(start), taken));
    file.position += taken;
    if (end != nullptr) break;
  }
  SkipRestOfLine(file);
  return line;
}

uint32_t SkipLines(TextFile& file, uint32_t count) {
  return SkipLinesBefore(file, UINT64_MAX, count);
}

uint32_t SkipLinesBefore(TextFile& file, uint64_t offset, uint32_t count) {
  uint32_t skipped = 0;
  if (!ReadAllowed(file)) return skipped;
  while (skipped < count && Fetch(file)) {
    if (file.buffer[file.position] == kEndMarker || TextPosition(file) >= offset) break;
    // Lines that start before the offset: those that end before it, and
    // the one it falls in.
    uint64_t before = offset - file.bufferOffset;
    std::size_t stop = before < file.fill ? static_cast<std::size_t>(before) : file.fill;
    uint32_t whole = SkipWholeLines(file, stop, count - skipped);
    if (whole != 0) {
      skipped += whole;
      continue;
    }
    SkipRestOfLine(file);
    ++skipped;
  }
  return skipped;
}

uint64_t TextPosition(const TextFile& file) { return file.bufferOffset + file.position; }

void SeekText(TextFile& file, uint64_t offset) {
  if (!ReadAllowed(file)) return;
  ResetBuffer(file);
  SetIoError(TheFiles().Seek(file.handle, offset));
  file.bufferOffset = offset;
}

// Makes the next byte available at the position, reading on when the
// buffer is used up; false at the end of the data, while a failure is
// pending, and when the file is not open for reading (whose code it sets).
bool FetchByte(TextFile& file) { return ReadAllowed(file) && Fetch(file); }

uint8_t ReadChar(TextFile& file) {
  return FetchByte(file) ? file.buffer[file.position++] : kEndMarker;
}

bool AtEndOfFile(TextFile& file) {
  return !FetchByte(file) || file.buffer[file.position] == kEndMarker;
}

std::size_t ReadRun(TextFile& file, const uint8_t*& run, std::size_t most) {
  if (!FetchByte(file)) return 0;
  std::size_t count = std::min(LineLimit(file) - file.position, most);
  run = file.buffer + file.position;
  file.position += count;
  return count;
}

void WriteBytes(TextFile& file, const uint8_t* bytes, std::size_t count) {
  if (!WriteAllowed(file)) return;
  // Written through with nothing collected: handed over as they are, in
  // one write, as the pieces of the buffer would hand them over.
  if (file.writeThrough && file.fill == 0) {
    WriteOut(file, bytes, count);
    return;
  }
  for (std::size_t i = 0; i < count && PendingIoError == 0; ++i) {
    file.buffer[file.fill++] = bytes[i];
    if (file.fill == TextFile::kWriteBufferSize) WriteOut(file);
  }
  if (file.writeThrough && PendingIoError == 0) WriteOut(file);
}

void WriteText(TextFile& file, const ShortText& text) {
  WriteBytes(file, reinterpret_cast<const uint8_t*>(text.View().data()), text.Length());
}

void WriteLineEnd(TextFile& file) {
  static constexpr uint8_t kLineEnd[2] = {kCr, kLf};
  WriteBytes(file, kLineEnd, sizeof kLineEnd);
}

TextFile ConsoleFile;

void OpenConsole(int handle) {
  NameTextFile(ConsoleFile, "");
  ConsoleFile.mode = FileMode::kWriting;
  ConsoleFile.handle = handle;
  ConsoleFile.isStandardStream = true;
  ConsoleFile.isDevice = TheFiles().IsCharacterDevice(handle);
  ConsoleFile.writeThrough = true;
}
