// RecentWallMain of recent_wall.h. The entries are read before OUTPUT is
// opened, so a run that stops on them leaves OUTPUT as it was; the template
// is then copied a piece at a time, so the memory stays the same whatever
// the sizes of the wall and the template. The template's bytes are copied
// as they are, a 0x1A and what follows it (a picture's trailer) too.
#include "picker/recent_wall.h"

#include <algorithm>
#include <cstring>

#include "common/console_message.h"
#include "common/io_error.h"
#include "common/newest_lines.h"
#include "common/params.h"
#include "picker/picker_main.h"
#include "picker/template_field.h"
#include "platform/seam/platform.h"

TextFile TemplateFile;
TextFile RecentOutput;
ShortText RecentEntries[kRecentMost];
std::size_t RecentCount = 0;

namespace {

constexpr uint8_t kAt = '@';

// A disk file is read from its end; the standard input and devices are read
// to their end, keeping the newest lines on the way.
void ReadRecentEntries() {
  RecentCount = 0;
  if (!EntriesText.isStandardStream && !EntriesText.isDevice) {
    uint64_t starts[kRecentMost];
    RecentCount = FindNewestLines(EntriesText, starts, kRecentMost);
    CheckIo();
    for (std::size_t i = 0; i < RecentCount; ++i) {
      SeekText(EntriesText, starts[i]);
      RecentEntries[i] = ReadLine(EntriesText);
      CheckIo();
    }
    return;
  }
  std::size_t lines = 0;  // all read, the newest at (lines - 1) % kRecentMost
  ShortText ring[kRecentMost];
  for (;;) {
    bool end = AtEndOfFile(EntriesText);
    CheckIo();
    if (end) break;
    ring[lines % kRecentMost] = ReadLine(EntriesText);
    CheckIo();
    ++lines;
  }
  RecentCount = std::min(lines, kRecentMost);
  for (std::size_t i = 0; i < RecentCount; ++i) {
    RecentEntries[i] = ring[(lines - 1 - i) % kRecentMost];
  }
}

// The entry as the field shows it.
void WriteField(const TemplateField& field) {
  if (field.entry == 0) {
    WriteChar(RecentOutput, kAt);
    return;
  }
  ShortText shown;
  if (field.entry <= RecentCount) {
    for (uint8_t c : RecentEntries[field.entry - 1].View()) {
      if (c >= 32 && c != 127) shown.Append(c);
    }
  }
  if (field.width != 0) {
    shown.length = static_cast<uint8_t>(std::min<std::size_t>(shown.Length(), field.width));
    while (shown.Length() < field.width) shown.Append(' ');
  }
  WriteText(RecentOutput, shown);
}

uint8_t Piece[65536];

// Copies the template into OUTPUT with its fields filled in. A field cut by
// the end of a piece is moved to the front and completed by the next read.
void CopyTemplate() {
  platform::Files& files = platform::TheFiles();
  std::size_t fill = 0;
  bool more = true;
  while (more || fill > 0) {
    if (more) {
      platform::IoResult r = files.Read(TemplateFile.handle, Piece + fill, sizeof Piece - fill);
      SetIoError(r.code);
      CheckIo();
      fill += r.count;
      more = r.count != 0;
    }
    std::size_t at = 0;
    while (at < fill) {
      const auto* sign = static_cast<const uint8_t*>(std::memchr(Piece + at, kAt, fill - at));
      const std::size_t plain =
          sign == nullptr ? fill - at : static_cast<std::size_t>(sign - Piece) - at;
      WriteBytes(RecentOutput, Piece + at, plain);
      at += plain;
      if (at == fill) break;
      TemplateField field;
      const std::size_t length = MatchField(Piece + at, fill - at, more, field);
      if (length == kFieldNeedsMore) break;
      if (length == 0) {
        WriteChar(RecentOutput, kAt);
        ++at;
      } else {
        WriteField(field);
        at += length;
      }
    }
    CheckIo();
    std::memmove(Piece, Piece + at, fill - at);
    fill -= at;
  }
}

}  // namespace

void RecentWallMain() {
  NameTextFile(TemplateFile, ParamText(2));
  NameTextFile(RecentOutput, ParamText(3));
  if (TemplateFile.name.Empty() || RecentOutput.name.Empty()) {
    HaltWithMessage("\xfe usage: pelnix-picker --recent TEMPLATE OUTPUT [DIR/] ");
  }
  ReadPickerSettings(ParamText(4));

  NameTextFile(EntriesText, Settings.entriesName);
  OpenForReading(EntriesText);
  if (uint16_t code = TakeIoError(); code != 0)
    HaltWithMessage("\xfe error with pelnix.dat ", code);
  OpenForReading(TemplateFile);
  CheckIo();
  RefuseReplacingRead(TemplateFile, RecentOutput, "it is also the output, which would replace it");
  RefuseReplacingRead(EntriesText, RecentOutput, "it is also the output, which would replace it");

  ReadRecentEntries();
  CloseTextFile(EntriesText);
  CheckIo();

  OpenForReplacing(RecentOutput);
  CheckIo();
  CopyTemplate();
  CloseTextFile(TemplateFile);
  CheckIo();
  CloseTextFile(RecentOutput);
  CheckIo();
  HaltProgram(0);
}
