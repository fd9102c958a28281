// The entries file: the door's open, append and close of pelnix.dat.
//
// Several nodes may save into one entries file at the same moment. An entry
// is therefore never written at an end seen earlier, nor through a buffer
// that could split it: the whole line goes out in one write, at the length
// the file has under the lock, and a short write is cut back off, so every
// reader sees either the whole entry or none of it.
//
// A sysop's tool may rewrite the file while a caller types: it puts a new
// file in place of the old one under the same lock. So the save, once it
// holds the lock, makes sure the name still leads to the file it has open,
// and otherwise opens the name again and saves there.
//
// The lock is held only for what must not interleave with another node:
// the check of the name, the end-marker cut and the write. The sync comes
// after it is let go, so nodes that save together sync together rather
// than one after another. A program that holds the lock for long (or for
// ever) must not hold the caller's screen in the transmit buffer or keep a
// hang-up from being noticed: before the door blocks for the lock all
// output goes out, and the blocking is cut into short spells between which
// the door watches the carrier and the keyboard.
#include "common/entries_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/io_error.h"
#include "platform/codec/dos_codes.h"
#include "platform/seam/platform.h"

namespace {

constexpr uint8_t kEndMarker = 0x1A;
constexpr uint64_t kEndMarkerWindow = 128;
// TryLock's answers for a lock another holds, and for a file system that
// keeps none.
constexpr uint16_t kLockViolation = platform::kDosLockViolation;
constexpr uint16_t kNoLocks = platform::kDosNotSupported;
// The longest spell of blocking for a lock that another holds before the
// door looks at the carrier and the keyboard: it bounds how late a hang-up
// or the break key is seen meanwhile, not how late the lock is taken.
constexpr uint32_t kLockWatchMs = 50;

using platform::TheFiles;

// Cuts the first 0x1A among the last 128 bytes and everything behind it.
// A failed read counts as no bytes: nothing is cut.
void CutEndMarker(platform::FileHandle h) {
  platform::SizeResult length = TheFiles().Size(h);
  if (length.code != 0) return SetIoError(length.code);
  uint64_t start = length.size > kEndMarkerWindow ? length.size - kEndMarkerWindow : 0;
  if (uint16_t code = TheFiles().Seek(h, start); code != 0) return SetIoError(code);
  uint8_t tail[kEndMarkerWindow];
  platform::IoResult got = TheFiles().Read(h, tail, sizeof tail);
  if (got.code != 0) return;
  const uint8_t* marker = std::find(tail, tail + got.count, kEndMarker);
  if (marker == tail + got.count) return;
  SetIoError(TheFiles().Truncate(h, start + static_cast<uint64_t>(marker - tail)));
}

// Takes the lock. While another program holds it the door blocks for it
// in short spells, taking it the moment it is let go, not at the next
// spell. Before each spell the platform's wait, asked not to wait at all,
// puts out what the screen and the line hold and looks at the keyboard and
// the line, so the line learns of a hang-up since its last look (it does
// not look again on its own between waits); whileWaiting then watches the
// carrier. Where the file system keeps no locks the file goes without them,
// said once on standard error. False, with the code pending, when the lock
// is refused otherwise.
bool TakeLock(EntriesFile& file) {
  if (file.unlocked) return true;
  uint16_t code = TheFiles().TryLock(file.handle);
  while (code == kLockViolation) {
    platform::ThePlatform().wait->WaitForInput(0, true);
    if (file.whileWaiting != nullptr) file.whileWaiting();
    code = TheFiles().LockWithin(file.handle, kLockWatchMs);
  }
  if (code == kNoLocks) {
    file.unlocked = true;
    TheFiles().ReportFailure(kNoLocks, "saves are not locked");
    return true;
  }
  if (code != 0) {
    SetIoError(code);
    return false;
  }
  return true;
}

void ReleaseLock(const EntriesFile& file) {
  // A release that fails still ends with the handle, at the close.
  if (!file.unlocked) TheFiles().Unlock(file.handle);
}

// Whether the file the name leads to still ends with exactly this line at
// this offset: nothing was saved behind it and nobody cut it.
bool EndsWithLine(const EntriesFile& file, uint64_t offset, const uint8_t* line, std::size_t size) {
  if (TheFiles().CheckName(file.handle, file.name.View()) != platform::NameCheck::kSameFile) {
    return false;
  }
  platform::SizeResult length = TheFiles().Size(file.handle);
  if (length.code != 0 || length.size != offset + size) return false;
  if (TheFiles().Seek(file.handle, offset) != 0) return false;
  uint8_t stored[ShortText::kMaxLength + 2];
  platform::IoResult got = TheFiles().Read(file.handle, stored, size);
  return got.code == 0 && got.count == size && std::memcmp(stored, line, size) == 0;
}

// Writes the line at the file's present end under the lock, which the
// caller holds and this lets go; a write that stores less is cut back off
// at once. The sync comes after the release, so that the syncs of nodes
// saving together overlap. One that fails takes the lock again and cuts
// the line off only while it is still the last thing in the file the name
// leads to; an entry that others saved behind, or a file that was replaced
// meanwhile, keeps it. Either way the sync's code is pending, and the caller
// is told of a saved entry only when it is on the disk.
void WriteAtEnd(EntriesFile& file, const uint8_t* line, std::size_t size) {
  platform::SizeResult length = TheFiles().Size(file.handle);
  uint16_t code = length.code;
  if (code == 0) code = TheFiles().Seek(file.handle, length.size);
  if (code != 0) {
    ReleaseLock(file);
    return SetIoError(code);
  }
  platform::IoResult wrote = TheFiles().Write(file.handle, line, size);
  code = wrote.code != 0 ? wrote.code : (wrote.count == size ? 0 : platform::kDosDiskFull);
  if (code != 0) TheFiles().Truncate(file.handle, length.size);
  ReleaseLock(file);
  if (code == 0) code = TheFiles().Sync(file.handle);
  if (code == 0) return;
  if (wrote.code == 0 && wrote.count == size && TakeLock(file)) {
    if (EndsWithLine(file, length.size, line, size)) TheFiles().Truncate(file.handle, length.size);
    ReleaseLock(file);
  }
  SetIoError(code);
}

// Opens the name for reading and writing, as the appending open does; with
// kReadWriteOrCreate a missing file is created, which standard error tells.
bool OpenForSaving(EntriesFile& file, platform::OpenMode mode = platform::OpenMode::kReadWrite) {
  platform::OpenResult r = TheFiles().Open(file.name.View(), mode);
  if (r.code != 0) {
    SetIoError(r.code);
    return false;
  }
  if (r.created) {
    TheFiles().ReportNote(std::string(file.name.View()) + " was missing and is created empty");
  }
  file.handle = r.handle;
  file.open = true;
  file.isDevice = TheFiles().IsCharacterDevice(file.handle);
  return true;
}

// Takes the lock on the file the name leads to now. One that replaced the
// open file is opened instead, and its end marker cut as at the start; an
// open file that lost its name is still written while it has another one,
// and is a missing file (2) once it has none. False, with the code pending,
// when no file can be had. A device the name now leads to is not locked.
bool LockNamedFile(EntriesFile& file) {
  for (bool reopened = false;; reopened = true) {
    if (file.isDevice) return true;
    if (!TakeLock(file)) return false;
    platform::NameCheck now = TheFiles().CheckName(file.handle, file.name.View());
    if (now == platform::NameCheck::kSameFile || now == platform::NameCheck::kNoneLinked) {
      if (reopened) CutEndMarker(file.handle);
      if (PendingIoError == 0) return true;
      ReleaseLock(file);
      return false;
    }
    ReleaseLock(file);
    if (now == platform::NameCheck::kNoneUnlinked) {
      SetIoError(platform::kDosFileNotFound);
      return false;
    }
    TheFiles().Close(file.handle);
    file.handle = -1;
    file.open = false;
    if (!OpenForSaving(file)) return false;
  }
}

}  // namespace

void NameEntriesFile(EntriesFile& file, const ShortText& name, void (*whileWaiting)()) {
  file = EntriesFile{};
  file.name = platform::DosName(name.View());
  file.whileWaiting = whileWaiting;
}

void OpenEntriesFile(EntriesFile& file) {
  if (file.open) CloseEntriesFile(file);
  // Opened for reading first as every run does; a missing file is left to
  // the appending open, which creates it. When both opens fail, the code of
  // the second is the one left pending.
  platform::OpenResult reading = TheFiles().Open(file.name.View(), platform::OpenMode::kReadOnly);
  if (reading.code == 0) {
    TheFiles().Close(reading.handle);
  } else if (reading.code != platform::kDosFileNotFound) {
    SetIoError(reading.code);
  }
  if (!OpenForSaving(file, platform::OpenMode::kReadWriteOrCreate) || file.isDevice ||
      !TakeLock(file)) {
    return;
  }
  CutEndMarker(file.handle);
  ReleaseLock(file);
}

void AppendEntry(EntriesFile& file, const ShortText& entry) {
  if (PendingIoError != 0) return;
  if (!file.open) return SetIoError(platform::kDosNotOpenForOutput);
  uint8_t line[ShortText::kMaxLength + 2];
  std::memcpy(line, entry.chars.data(), entry.Length());
  line[entry.Length()] = '\r';
  line[entry.Length() + 1] = '\n';
  std::size_t size = entry.Length() + 2;
  if (!LockNamedFile(file)) return;
  if (file.isDevice) {
    platform::IoResult wrote = TheFiles().Write(file.handle, line, size);
    return SetIoError(wrote.code);
  }
  WriteAtEnd(file, line, size);
}

void CloseEntriesFile(EntriesFile& file) {
  if (!file.open) return SetIoError(platform::kDosFileNotOpen);
  if (!file.isDevice) SetIoError(TheFiles().Sync(file.handle));
  SetIoError(TheFiles().Close(file.handle));
  file.handle = -1;
  file.open = false;
}
