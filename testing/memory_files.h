// Files held in memory for the fuzz targets: each file is a byte string
// under its exact name, so a run needs no disk and leaves nothing behind.
// Reads may be cut short (as a pipe's are) to move the reader's buffer
// boundaries; a write may be refused past a disk size, as a full disk does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace fuzz {

class MemoryFiles : public platform::Files {
 public:
  std::map<std::string, std::string> files;
  // Each read hands over at most this many bytes (0: as many as asked).
  std::size_t readLimit = 0;
  // Bytes all files together may hold; a write past it stores what fits
  // and answers 101.
  std::size_t diskSize = SIZE_MAX;

  platform::OpenResult Open(std::string_view dosName, platform::OpenMode mode) override {
    std::string name(dosName.substr(0, std::min<std::size_t>(dosName.find('\0'), 79)));
    auto it = files.find(name);
    if (it == files.end()) {
      if (mode != platform::OpenMode::kCreate) return {-1, 2};
      it = files.emplace(name, std::string()).first;
    } else if (mode == platform::OpenMode::kCreate) {
      it->second.clear();
    }
    int handle = nextHandle_++;
    open_[handle] = {&it->second, 0};
    return {handle, 0};
  }

  platform::IoResult Read(platform::FileHandle h, uint8_t* buffer, std::size_t size) override {
    auto it = open_.find(h);
    if (it == open_.end()) return {0, 6};
    Handle& f = it->second;
    std::size_t n = std::min(size, f.file->size() - std::min(f.position, f.file->size()));
    if (readLimit != 0) n = std::min(n, readLimit);
    std::copy_n(f.file->data() + f.position, n, buffer);
    f.position += n;
    return {n, 0};
  }

  platform::IoResult Write(platform::FileHandle h, const uint8_t* bytes,
                           std::size_t size) override {
    auto it = open_.find(h);
    if (it == open_.end()) return {0, 6};
    Handle& f = it->second;
    std::size_t used = 0;
    for (const auto& [name, text] : files) used += text.size();
    std::size_t room = diskSize > used ? diskSize - used : 0;
    std::size_t n = std::min(size, room);
    if (f.file->size() < f.position) f.file->resize(f.position);
    f.file->replace(f.position, n, reinterpret_cast<const char*>(bytes), n);
    f.position += n;
    return {n, static_cast<uint16_t>(n < size ? 101 : 0)};
  }

  uint16_t Seek(platform::FileHandle h, uint64_t position) override {
    auto it = open_.find(h);
    if (it == open_.end()) return 6;
    it->second.position = position;
    return 0;
  }

  platform::SizeResult Size(platform::FileHandle h) override {
    auto it = open_.find(h);
    if (it == open_.end()) return {0, 6};
    return {it->second.file->size(), 0};
  }

  uint16_t Truncate(platform::FileHandle h, uint64_t length) override {
    auto it = open_.find(h);
    if (it == open_.end()) return 6;
    it->second.file->resize(length);
    return 0;
  }

  // A handle of an earlier run's files (a run that ended with files open
  // leaves them in the program's globals) is closed without complaint.
  uint16_t Close(platform::FileHandle h) override {
    open_.erase(h);
    return 0;
  }
  bool IsCharacterDevice(platform::FileHandle) override { return false; }
  uint16_t Lock(platform::FileHandle) override { return 0; }
  uint16_t Unlock(platform::FileHandle) override { return 0; }
  uint16_t Sync(platform::FileHandle) override { return 0; }

 private:
  struct Handle {
    std::string* file;
    std::size_t position;
  };
  std::map<int, Handle> open_;
  // Never used twice in the process, so an earlier run's handle is no file.
  static inline int nextHandle_ = 10;
};

}  // namespace fuzz
