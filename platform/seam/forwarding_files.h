// Files that pass every call on to the files they wrap, the base of every
// wrapper of the Files seam: a wrapper overrides only the calls it changes
// and leaves the others to this. The held console output (console_output.h)
// is one; the test doubles that capture the standard streams or inject a
// fault are others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/seam/platform.h"

namespace platform {

class ForwardingFiles : public Files {
 public:
  explicit ForwardingFiles(Files& inner) : inner_(inner) {}

  OpenResult Open(std::string_view dosName, OpenMode mode) override {
    return inner_.Open(dosName, mode);
  }
  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override {
    return inner_.Read(h, buffer, size);
  }
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    return inner_.Write(h, bytes, size);
  }
  uint16_t Seek(FileHandle h, uint64_t position) override { return inner_.Seek(h, position); }
  SizeResult Size(FileHandle h) override { return inner_.Size(h); }
  uint16_t Truncate(FileHandle h, uint64_t length) override { return inner_.Truncate(h, length); }
  uint16_t Close(FileHandle h) override { return inner_.Close(h); }
  bool IsCharacterDevice(FileHandle h) override { return inner_.IsCharacterDevice(h); }
  uint16_t Lock(FileHandle h) override { return inner_.Lock(h); }
  uint16_t Unlock(FileHandle h) override { return inner_.Unlock(h); }
  uint16_t TryLock(FileHandle h) override { return inner_.TryLock(h); }
  uint16_t LockWithin(FileHandle h, uint32_t maxMs) override { return inner_.LockWithin(h, maxMs); }
  uint16_t Sync(FileHandle h) override { return inner_.Sync(h); }
  uint16_t Replace(FileHandle h) override { return inner_.Replace(h); }
  NameCheck CheckName(FileHandle h, std::string_view dosName) override {
    return inner_.CheckName(h, dosName);
  }
  void NoteFailure(FileHandle h, uint16_t code, std::string_view reason) override {
    inner_.NoteFailure(h, code, reason);
  }
  void ReportFailure(uint16_t code, std::string_view note) override {
    inner_.ReportFailure(code, note);
  }
  void ReportNote(std::string_view text) override { inner_.ReportNote(text); }
  std::size_t WriteRoom(FileHandle h) override { return inner_.WriteRoom(h); }

 protected:
  Files& inner_;
};

}  // namespace platform
