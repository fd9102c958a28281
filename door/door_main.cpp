// The door's main flow. File names are parameter 4 followed directly by the
// file's own name. Every output goes through SendText, so each character it
// writes is a checked operation: a failure left pending by an unchecked open
// or write ends the run at the next output, with its code.
#include "door/door_main.h"

#include <cstddef>
#include <cstdint>

#include "common/ansi.h"
#include "common/call_log.h"
#include "common/entries_file.h"
#include "common/io_error.h"
#include "common/number_line.h"
#include "common/params.h"
#include "common/short_text.h"
#include "common/text_file.h"
#include "door/board_name.h"
#include "door/call_limits.h"
#include "doorkit/key_input.h"
#include "doorkit/line_editor.h"
#include "doorkit/remote.h"

namespace {

// The entry field, from the control file's first four lines, and the
// board's name from its optional fifth.
struct DoorControlRecord {
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t maxLength = 0;
  uint8_t foreground = 0;  // ColorIndex; the field's background is always 0
  ShortText boardLine;
};

DoorControlRecord DoorControl;
TextFile ControlFile;
TextFile ScreenFile;
EntriesFile Entries;
ShortText EntryText;

ShortText DoorFileName(const char* name) { return ParamText(4) + ShortText(name); }

// Between two spells of blocking for the entries file's lock while another
// program holds it: the keyboard test takes in the local keys, so the break
// key ends the run, and watches the carrier, so a caller who hangs up ends
// it as anywhere else.
void WhileEntriesLocked() { LocalKeyWaiting(); }

void ReadControlFile() {
  NameSettingsFile(ControlFile, DoorFileName("pelnix.ctl"));
  OpenForReading(ControlFile);
  DoorControl.column = ReadNumberLine(ControlFile, 1);
  DoorControl.row = ReadNumberLine(ControlFile, 2);
  DoorControl.maxLength = ReadNumberLine(ControlFile, 3);
  DoorControl.foreground = ReadNumberLine(ControlFile, 4);
  DoorControl.boardLine = ReadLine(ControlFile);
  CheckIo();
  CloseTextFile(ControlFile);
  CheckIo();
}

// In runs, each with its carrier test, that both sides receive as they
// would receive each byte sent alone with its own (remote.h SendRun); a run
// ends where AtEndOfFile would turn true, so the first 0x1A and what
// follows it are never shown.
void ShowScreenFile() {
  NameTextFile(ScreenFile, DoorFileName("pelnix.ans"));
  OpenForReading(ScreenFile);
  ClearScreen();
  for (;;) {
    const uint8_t* run = nullptr;
    std::size_t count = ReadRun(ScreenFile, run, RunRoom());
    CheckIo();
    if (count == 0) break;
    SendRun(run, count);
  }
  CloseTextFile(ScreenFile);
  CheckIo();
}

}  // namespace

void DoorMain() {
  ReadControlFile();
  ShowScreenFile();

  NameEntriesFile(Entries, DoorFileName("pelnix.dat"), WhileEntriesLocked);
  OpenEntriesFile(Entries);

  EntryText = ShortText();
  EntryText = EditLine(EntryText, DoorControl.column, DoorControl.row, DoorControl.maxLength,
                       DoorControl.foreground, 0);
  // An idle caller, or one out of time, leaves with the empty entry.
  ReportFieldTimeOut();
  if (EntryText.Empty()) {
    SendText(AnsiGotoXY(35, 16) + AnsiColor(7, 0) + ShortText("aBoRTiNG"));
  } else {
    AppendEntry(Entries, EntryText);
    SendText(AnsiGotoXY(30, 16) + AnsiColor(7, 0) + ShortText("SaViNG youR PeLNiX"));
    // The message's output checked the save: the entry is in the file.
    NoteCallOutcome(CallOutcome::kSaved, 0, EntryText.View());
  }
  Pause(110);
  CloseEntriesFile(Entries);

  ClearScreen();
  SendText(AnsiColor(7, 0) + ShortText("THaNX FoR uSiNG PeLNiX V2.0 - CoDe By ZaNDoRiK"));
  SendText(AnsiGotoXY(0, 2) + AnsiColor(7, 0) + ReturningText(DoorControl.boardLine));
  Pause(60);
  if (EntryText.Empty()) NoteCallOutcome(EmptyFieldOutcome());
  HaltProgram(0);
}
