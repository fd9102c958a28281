// EntryStream of entry_stream.h.
#include "moderate/entry_stream.h"

#include "common/short_text.h"

namespace moderate {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndMarker = 0x1A;

}  // namespace

EntryStream::EntryStream(platform::Files& files, platform::FileHandle h, std::string_view sought)
    : files_(files), h_(h), sought_(sought) {}

// A piece with bytes still to be taken; false at the end or on a failure.
bool EntryStream::Fill() {
  if (pos_ < len_) return true;
  if (code_ != 0) return false;
  offset_ += len_;
  pos_ = len_ = 0;
  platform::IoResult got = files_.Read(h_, piece_, sizeof piece_);
  code_ = got.code;
  len_ = got.code == 0 ? got.count : 0;
  return len_ > 0;
}

// Part of an entry's text: its first 255 characters kept, the sought text
// looked for in it and across the part before.
void EntryStream::Take(const uint8_t* bytes, std::size_t size, StreamedEntry& entry) {
  std::string_view part(reinterpret_cast<const char*>(bytes), size);
  if (entry.head.size() < ShortText::kMaxLength) {
    entry.head.append(part.substr(0, ShortText::kMaxLength - entry.head.size()));
  }
  entry.textEnd += size;
  if (sought_.empty() || entry.holds) return;
  const std::size_t keep = sought_.size() - 1;
  std::string joined = carry_;
  joined.append(part.substr(0, keep));
  entry.holds =
      joined.find(sought_) != std::string::npos || part.find(sought_) != std::string_view::npos;
  if (part.size() >= keep) {
    carry_.assign(part.substr(part.size() - keep));
  } else {
    carry_.append(part);
    carry_.erase(0, carry_.size() > keep ? carry_.size() - keep : 0);
  }
}

bool EntryStream::Next(StreamedEntry& entry) {
  if (ended_) return false;
  if (!Fill() || piece_[pos_] == kEndMarker) {
    ended_ = true;
    stop_ = At();
    return false;
  }
  entry.number = ++number_;
  entry.start = entry.textEnd = At();
  entry.head.clear();
  entry.holds = false;
  carry_.clear();
  for (;;) {
    if (!Fill()) {
      entry.end = entry.textEnd;
      return code_ == 0;
    }
    std::size_t at = pos_;
    while (at < len_ && piece_[at] != kCr && piece_[at] != kEndMarker) ++at;
    Take(piece_ + pos_, at - pos_, entry);
    pos_ = at;
    if (at == len_) continue;
    if (piece_[at] == kEndMarker) {
      entry.end = entry.textEnd;
      return true;
    }
    ++pos_;  // the CR, and an LF behind it, end the entry
    if (Fill() && piece_[pos_] == kLf) ++pos_;
    entry.end = At();
    return code_ == 0;
  }
}

uint64_t EntryStream::Size() {
  pos_ = len_;
  while (Fill()) pos_ = len_;
  return At();
}

}  // namespace moderate
