// PickerMain of picker_main.h. Every failure of a checked file operation
// ends the run at its CheckIo; the two files that may be missing are tested
// with TakeIoError and answered with a 0xFE message instead, after which the
// platform says on standard error which path failed and why. The display
// file is written as a whole new file that its close puts in place, so the
// board shows the old text until the new one is complete, and a run that
// stops on the way leaves the old text. The entries file is read once to
// count its lines; the chosen one is then read from that same open file,
// from the noted line start closest before it, so the line drawn is always
// one the count saw. Where the wall was rewritten meanwhile, the new file is
// counted and drawn from once more before anything is announced.
#include "picker/picker_main.h"

#include "common/ansi.h"
#include "common/console_message.h"
#include "common/io_error.h"
#include "common/number_line.h"
#include "common/params.h"
#include "common/random.h"
#include "platform/codec/dos_codes.h"
#include "platform/seam/platform.h"

PickerSettings Settings;
TextFile SettingsFile;
TextFile EntriesText;
LineIndex EntryIndex;
TextFile DisplayFile;
uint32_t EntryCount = 0;
uint32_t ChosenIndex = 0;

void ReadPickerSettings(const ShortText& prefix) {
  NameSettingsFile(SettingsFile, prefix + "pelnix.set");
  OpenForReading(SettingsFile);
  if (uint16_t code = TakeIoError(); code != 0)
    HaltWithMessage("\xfe error with pelnix.set ", code);
  Settings.displayName = ReadLine(SettingsFile);
  CheckIo();
  Settings.entriesName = ReadLine(SettingsFile);
  CheckIo();
  Settings.column = ReadNumberLine(SettingsFile, 3);
  Settings.row = ReadNumberLine(SettingsFile, 4);
  Settings.foreground = ReadNumberLine(SettingsFile, 5);
  CloseTextFile(SettingsFile);
  CheckIo();
}

void RefuseReplacingRead(const TextFile& read, const TextFile& written, std::string_view why) {
  if (read.isStandardStream || read.isDevice || written.name.Empty()) return;
  platform::Files& files = platform::TheFiles();
  if (files.CheckName(read.handle, written.name.View()) != platform::NameCheck::kSameFile) return;
  SetIoError(platform::kDosAccessDenied);
  files.NoteFailure(read.handle, platform::kDosAccessDenied, why);
  CheckIo();
}

namespace {

constexpr std::string_view kEntriesAsDisplay =
    "it is also the display file, which would replace it";

// Only a file on a disk can be read again from where a line starts: the
// standard input and devices go on where they are.
bool EntriesSeekable() { return !EntriesText.isStandardStream && !EntriesText.isDevice; }

// Counts the lines as a loop of AtEndOfFile and ReadLine, each checked,
// would: at most 2^32 - 1, and nothing behind a 0x1A. In a file on a disk
// it notes on the way the line that starts first in each block. Then draws
// one of them: every entry is equally likely.
void CountAndDraw() {
  ClearLineIndex(EntryIndex);
  EntryCount = EntriesSeekable() ? CountLinesNoting(EntriesText, EntryIndex)
                                 : SkipLines(EntriesText, UINT32_MAX);
  CheckIo();
  SeedFromClock();
  ChosenIndex = RandomBelow(EntryCount);
}

// Reads the chosen line. A file on a disk is read again, from the noted
// line start closest before it, in the very file that was counted: a file
// put in its place meanwhile may be shorter, and the chosen line would lie
// past its end. The standard input and devices cannot start again; they
// are opened again and go on where the count stopped.
ShortText ReadChosenLine() {
  uint32_t from = 0;
  if (EntriesSeekable()) {
    from = SeekCloseTo(EntriesText, EntryIndex, ChosenIndex);
  } else {
    OpenForReading(EntriesText);
  }
  CheckIo();
  SkipLines(EntriesText, ChosenIndex - from);
  CheckIo();
  ShortText line = ReadLine(EntriesText);
  CheckIo();
  return line;
}

// Whether the entries file's name now leads to another file than the one
// read: the sysop's tool replaced the wall, perhaps to take the very entry
// that was drawn off it.
bool EntriesReplaced() {
  return EntriesSeekable() &&
         platform::TheFiles().CheckName(EntriesText.handle, EntriesText.name.View()) ==
             platform::NameCheck::kOtherFile;
}

// Writes the line behind the two sequences.
void WriteDisplay(const ShortText& line) {
  WriteText(DisplayFile, AnsiColor(Settings.foreground, 0));
  WriteText(DisplayFile, AnsiGotoXY(Settings.column, Settings.row));
  WriteText(DisplayFile, line);
  CheckIo();
}

}  // namespace

void PickerMain() {
  ReadPickerSettings(ParamText(1));

  NameTextFile(EntriesText, Settings.entriesName);
  OpenForReading(EntriesText);
  if (uint16_t code = TakeIoError(); code != 0)
    HaltWithMessage("\xfe error with pelnix.dat ", code);

  NameTextFile(DisplayFile, Settings.displayName);
  RefuseReplacingRead(EntriesText, DisplayFile, kEntriesAsDisplay);
  OpenForReplacing(DisplayFile);
  CheckIo();

  CountAndDraw();
  ShortText line = ReadChosenLine();
  if (EntriesReplaced()) {
    // Once more, on the file that now has the name; a wall replaced again
    // meanwhile is not chased further.
    CloseTextFile(EntriesText);
    CheckIo();
    OpenForReading(EntriesText);
    CheckIo();
    RefuseReplacingRead(EntriesText, DisplayFile, kEntriesAsDisplay);
    CountAndDraw();
    line = ReadChosenLine();
  }

  // The announced number counts from 1; an empty file announces 0 of 0.
  ShortText announce = "Getting Number ";
  announce.Append(NumToText(EntryCount == 0 ? 0 : int64_t{ChosenIndex} + 1));
  announce.Append(" Of ");
  announce.Append(NumToText(EntryCount));
  WriteText(Console(), announce);
  CheckIo();

  WriteDisplay(line);

  WriteText(Console(),
            NumToText(Settings.column) + NumToText(Settings.row) + NumToText(Settings.foreground));
  CheckIo();
  WriteText(Console(), line);
  CheckIo();

  CloseTextFile(EntriesText);
  CheckIo();
  CloseTextFile(DisplayFile);
  CheckIo();
  HaltProgram(0);
}
