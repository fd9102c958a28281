// The doors' lock on the entries file, held by the net program for the
// whole of its work on the wall: the lines it reads or appends and its
// state change together, so that no door save, moderation rewrite or other
// run of the net program comes between them. While it is held, the
// entries file's own appends (common/entries_file.h) go into the locked
// file, and their own release of the lock is held back until this one
// lets it go.
#pragma once

#include <string>

#include "common/entries_file.h"
#include "platform/seam/forwarding_files.h"

class DoorsLock {
 public:
  DoorsLock();
  ~DoorsLock();
  DoorsLock(const DoorsLock&) = delete;
  DoorsLock& operator=(const DoorsLock&) = delete;

  // Opens the entries file and waits for the lock on the file its name
  // leads to once the lock is had. False, with `fault`, when it cannot.
  bool Take(const std::string& path, std::string& fault);
  // The open, locked entries file, for reading and for AppendEntry.
  EntriesFile& File() { return file_; }
  // Every byte of the file (from its start, to its end).
  bool ReadAll(std::string& bytes, std::string& fault);

 private:
  class HeldFiles : public platform::ForwardingFiles {
   public:
    using ForwardingFiles::ForwardingFiles;
    uint16_t Unlock(platform::FileHandle h) override { return h == held ? 0 : inner_.Unlock(h); }
    platform::FileHandle held = -1;
  };

  void Release();

  platform::Files* bound_;
  HeldFiles files_;
  EntriesFile file_;
  std::string path_;
};
