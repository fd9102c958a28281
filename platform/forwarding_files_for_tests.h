// Files for tests that watch some calls or inject one fault. ForwardingFiles
// passes every call on to the files it wraps (the POSIX files unless told
// otherwise), so a test overrides only the calls it is about; FailingReads
// is the usual fault, reads of one file that fail once some bytes came.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix_platform.h"

namespace platform {

class ForwardingFiles : public Files {
 public:
  explicit ForwardingFiles(Files& target = PosixFiles()) : target_(target) {}

  OpenResult Open(std::string_view dosName, OpenMode mode) override {
    return target_.Open(dosName, mode);
  }
  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override {
    return target_.Read(h, buffer, size);
  }
  IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    return target_.Write(h, bytes, size);
  }
  uint16_t Seek(FileHandle h, uint64_t position) override { return target_.Seek(h, position); }
  SizeResult Size(FileHandle h) override { return target_.Size(h); }
  uint16_t Truncate(FileHandle h, uint64_t length) override { return target_.Truncate(h, length); }
  uint16_t Close(FileHandle h) override { return target_.Close(h); }
  bool IsCharacterDevice(FileHandle h) override { return target_.IsCharacterDevice(h); }
  uint16_t Lock(FileHandle h) override { return target_.Lock(h); }
  uint16_t Unlock(FileHandle h) override { return target_.Unlock(h); }
  uint16_t Sync(FileHandle h) override { return target_.Sync(h); }

 private:
  Files& target_;
};

// Reads of the file last opened whose name contains `name` (any name when
// it is empty) fail with `code` once `allowed` bytes have come from it.
class FailingReads : public ForwardingFiles {
 public:
  OpenResult Open(std::string_view dosName, OpenMode mode) override {
    OpenResult r = ForwardingFiles::Open(dosName, mode);
    if (r.code == 0 && dosName.find(name) != std::string_view::npos) failing_ = r.handle;
    return r;
  }
  IoResult Read(FileHandle h, uint8_t* buffer, std::size_t size) override {
    if (h != failing_) return ForwardingFiles::Read(h, buffer, size);
    if (delivered >= allowed) return {0, code};
    IoResult r = ForwardingFiles::Read(h, buffer, std::min(size, allowed - delivered));
    delivered += r.count;
    return r;
  }

  std::string name;
  std::size_t allowed = 0;
  std::size_t delivered = 0;
  uint16_t code = 162;

 private:
  FileHandle failing_ = -1;
};

}  // namespace platform
