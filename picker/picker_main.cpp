// PickerMain of picker_main.h. Every failure of a checked file operation
// ends the run at its CheckIo; the two files that may be missing are tested
// with TakeIoError and answered with a 0xFE message instead, after which the
// platform says on standard error which path failed and why.
#include "picker/picker_main.h"

#include "common/ansi.h"
#include "common/console_message.h"
#include "common/io_error.h"
#include "common/number_line.h"
#include "common/params.h"
#include "common/random.h"

PickerSettings Settings;
TextFile SettingsFile;
TextFile EntriesText;
TextFile DisplayFile;
uint32_t EntryCount = 0;
uint32_t ChosenIndex = 0;

namespace {

void ReadSettings() {
  NameSettingsFile(SettingsFile, ParamText(1) + "pelnix.set");
  OpenForReading(SettingsFile);
  if (uint16_t code = TakeIoError(); code != 0)
    HaltWithMessage("\xfe error with pelnix.set ", code);
  Settings.displayName = ReadLine(SettingsFile);
  CheckIo();
  Settings.entriesName = ReadLine(SettingsFile);
  CheckIo();
  Settings.column = ReadNumberLine(SettingsFile);
  Settings.row = ReadNumberLine(SettingsFile);
  Settings.foreground = ReadNumberLine(SettingsFile);
  CloseTextFile(SettingsFile);
  CheckIo();
}

// Counts the lines as a loop of AtEndOfFile and ReadLine, each checked,
// would: at most 2^32 - 1, and nothing behind a 0x1A.
void CountEntries() {
  EntryCount = SkipLines(EntriesText, UINT32_MAX);
  CheckIo();
}

// Reads up to the chosen line and writes it behind the two sequences.
ShortText WriteChosenLine() {
  OpenForReading(EntriesText);
  CheckIo();
  SkipLines(EntriesText, ChosenIndex);
  CheckIo();
  ShortText line = ReadLine(EntriesText);
  CheckIo();
  WriteText(DisplayFile, AnsiColor(Settings.foreground, 0));
  WriteText(DisplayFile, AnsiGotoXY(Settings.column, Settings.row));
  WriteText(DisplayFile, line);
  CheckIo();
  return line;
}

}  // namespace

void PickerMain() {
  ReadSettings();

  NameTextFile(EntriesText, Settings.entriesName);
  OpenForReading(EntriesText);
  if (uint16_t code = TakeIoError(); code != 0)
    HaltWithMessage("\xfe error with pelnix.dat ", code);

  NameTextFile(DisplayFile, Settings.displayName);
  OpenForWriting(DisplayFile);
  CheckIo();

  CountEntries();

  // Every entry is equally likely; the announced number counts from 1, and
  // an empty file announces 0 of 0.
  SeedFromClock();
  ChosenIndex = RandomBelow(EntryCount);
  ShortText announce = "Getting Number ";
  announce.Append(NumToText(EntryCount == 0 ? 0 : int64_t{ChosenIndex} + 1));
  announce.Append(" Of ");
  announce.Append(NumToText(EntryCount));
  WriteText(Console(), announce);
  CheckIo();

  ShortText line = WriteChosenLine();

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
