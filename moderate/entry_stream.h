// The entries of an entries file read a piece at a time, so that the tool's
// memory stays the same whatever the file's size: each entry with its
// number, where it lies, its first 255 characters (what the picker shows)
// and whether its whole text holds a sought text. The entries are counted
// as NextEntryLine counts lines (entry_lines.h), with the picker's numbers,
// and they stop at the end of the file or at the first 0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/seam/platform.h"

namespace moderate {

struct StreamedEntry {
  uint64_t number = 0;   // from 1
  uint64_t start = 0;    // the entry's first byte
  uint64_t textEnd = 0;  // after its last character
  uint64_t end = 0;      // after its line end
  std::string head;      // its first 255 characters
  bool holds = false;    // its text holds the sought text

  uint64_t Length() const { return textEnd - start; }
};

class EntryStream {
 public:
  // Reads the open file from where it stands, which is taken as its start.
  EntryStream(platform::Files& files, platform::FileHandle h, std::string_view sought = {});

  // The next entry; false once the entries end or a read fails (code()).
  bool Next(StreamedEntry& entry);
  // After Next gave false: the first byte behind the entries (the end
  // marker's or the end of the file), and the file's size, which reads on
  // to its end.
  uint64_t Stop() const { return stop_; }
  uint64_t Size();
  uint16_t code() const { return code_; }

 private:
  bool Fill();
  uint64_t At() const { return offset_ + pos_; }
  void Take(const uint8_t* bytes, std::size_t size, StreamedEntry& entry);

  platform::Files& files_;
  platform::FileHandle h_;
  std::string sought_;
  std::string carry_;  // a line's last bytes, for a sought text across two pieces
  uint8_t piece_[65536];
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  uint64_t offset_ = 0;  // of piece_[0]
  uint64_t number_ = 0;
  uint64_t stop_ = 0;
  bool ended_ = false;
  uint16_t code_ = 0;
};

}  // namespace moderate
