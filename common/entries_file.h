// The entries file as the door writes it: one line per saved entry, shared by
// every node of the board. Each entry lands whole at the true end of the file
// at the moment it is saved, under an exclusive advisory lock that is held
// only while the end marker is cut and while the line is written; the line
// is synced after the lock is let go, before the save returns. A write that
// fails leaves the file as it was. Readers take no lock. While another
// program holds the lock the door blocks for it, taking it the moment it is
// let go: the screen goes out first, and the carrier and the keyboard are
// watched meanwhile. Where the file system keeps no locks, the file is used
// without them, and one line on standard error says so. A file that was
// replaced under its name since it was opened (the sysop's tool renames a
// rewritten copy over it) is let go at the save, and the entry goes into
// the file of that name. Failures are left in PendingIoError for the next
// CheckIo, as for every text file.
#pragma once

#include <cstdint>

#include "common/short_text.h"
#include "platform/codec/dos_name.h"

struct EntriesFile {
  platform::DosName name;
  int handle = -1;
  bool open = false;
  bool isDevice = false;
  bool unlocked = false;  // the file system keeps no locks: saves go without
  // Called after every spell of blocking for a lock that another holds
  // (the door's watch of the carrier and the keyboard, which may end the
  // run); nullptr for none.
  void (*whileWaiting)() = nullptr;
};

void NameEntriesFile(EntriesFile& file, const ShortText& name, void (*whileWaiting)() = nullptr);
// Opens the file for reading and at once for appending, as every run does:
// the first 0x1A among its last 128 bytes and everything behind it are cut
// off. A missing file is created empty, and one line on standard error says
// so; only this open creates it.
void OpenEntriesFile(EntriesFile& file);
// Writes the entry and CR LF in one piece at the end of the file the name
// leads to now, and puts it on the disk before it returns; a write that
// stores less is undone and sets its code (101 for a full disk). One that
// cannot be put on the disk sets the sync's code, and is undone while it is
// still the last line of the file the name leads to. The open file, when it lost its name, is
// written while it has another; with none left the save sets 2, as for a missing file. Does nothing
// while a failure is pending.
void AppendEntry(EntriesFile& file, const ShortText& entry);
// Puts what was written on the disk, then closes the file.
void CloseEntriesFile(EntriesFile& file);
