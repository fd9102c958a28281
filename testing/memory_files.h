// Files held in memory, the disk of the fake platform and of the fuzz
// targets: each file is a byte string under its name, so a run needs no
// disk and leaves nothing behind. Names follow the rules of platform.h: cut
// as a DosName is (a NUL ends it, 79 characters count), "\" and "/" separate
// (a run of them counts as one), a relative name starts in the working
// directory, and a name not there in exactly that case is matched ignoring
// case. A directory exists once made or once a file is in it. The answers
// are the POSIX files' DOS codes: 2 for a missing file, 3 for a missing
// directory, 5 for a directory opened as a file or a write on a handle
// opened read-only, 6 for no such handle. Reads may be cut short, as a
// pipe's are, to move a reader's buffer boundaries. A file opened with
// kReplace is written as a new file of its own beside the named one (named
// `.NAME.pelnix-new.HANDLE`) until Replace puts it in the named file's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam/platform.h"

namespace platform {

class MemoryFiles : public Files {
 public:
  // The test's own view. Put makes the file's directories; Contents is ""
  // for a missing file; Exists is about files, not directories; Remove takes
  // a file, or a directory with all in it.
  void Put(std::string_view name, std::string_view bytes);
  std::string Contents(std::string_view name) const;
  bool Exists(std::string_view name) const;
  void MakeDirectory(std::string_view name);
  void Remove(std::string_view name);
  // Whether the two names name the same file ("" names none).
  bool SameName(std::string_view a, std::string_view b) const;
  // Every file's absolute name, in order.
  std::vector<std::string> Names() const;

  std::string workingDirectory = "/";
  // Each read hands over at most this many bytes (0: as many as asked).
  std::size_t readLimit = 0;

  OpenResult Open(std::string_view dosName, OpenMode mode) override;
  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override;
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override;
  uint16_t Seek(FileHandle h, uint64_t position) override;
  SizeResult Size(FileHandle h) override;
  uint16_t Truncate(FileHandle h, uint64_t length) override;
  // A handle of an earlier run (one that ended with files open leaves them
  // in the program's globals) is closed without complaint.
  uint16_t Close(FileHandle h) override;
  bool IsCharacterDevice(FileHandle) override { return false; }
  std::size_t WriteRoom(FileHandle) override { return kNothingHeld; }
  // Only this process uses these files, so a lock never waits.
  uint16_t Lock(FileHandle) override { return 0; }
  uint16_t Unlock(FileHandle) override { return 0; }
  uint16_t TryLock(FileHandle) override { return 0; }
  uint16_t Sync(FileHandle) override { return 0; }
  uint16_t Replace(FileHandle h) override;
  // Files here are their names: a file put under the name of an open one
  // is that file, so only a name that leads to another key or nowhere
  // tells a replaced or removed file.
  NameCheck CheckName(FileHandle h, std::string_view dosName) override;

 private:
  struct Handle {
    std::string file;  // its key in files_
    bool writable = false;
    uint64_t position = 0;
    std::string replaces;  // the key a kReplace file takes at Replace
  };

  // The absolute name with "/" alone, as files_ and directories_ hold it.
  std::string Key(std::string_view name) const;
  // The file's key as held: the same, or the smallest that differs in case.
  const std::string* FindFile(const std::string& key) const;
  bool IsDirectory(const std::string& key) const;
  std::string* OpenFile(FileHandle h);
  // A new file beside the target, for kReplace.
  OpenResult OpenReplacement(const std::string& target);

  std::map<std::string, std::string> files_;
  std::set<std::string> directories_{"/"};
  std::map<FileHandle, Handle> open_;
  // Never used twice in the process, so an earlier run's handle is no file.
  static inline FileHandle nextHandle_ = 10;
};

}  // namespace platform
