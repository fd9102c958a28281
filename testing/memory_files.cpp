// The in-memory files of memory_files.h.
#include "testing/memory_files.h"

#include <algorithm>
#include <vector>

#include "platform/codec/dos_name.h"

namespace platform {
namespace {

// Keeps a whole disk as a map from absolute name to bytes, with open handles in a second map. The
// functions that take a name first turn it into a key with Key, and FindFile then gives the
// spelling under which the file is held. A handle stores that spelling instead of a pointer to the
// bytes, so reads and writes look the file up again and see what Put, Remove or another handle did
// meanwhile. A replacement is written under a temporary key until Replace moves it over its target
// or Close drops it.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

bool StartsIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameIgnoringCase(text.substr(0, start.size()), start);
}

// Expects a key made by Key, which starts with a slash: "/a/b" gives "/a", while "/a" and "/" both
// give "/", so a walk upwards ends at the root.
std::string Parent(const std::string& key) {
  std::size_t slash = key.rfind('/');
  return slash == 0 ? "/" : key.substr(0, slash);
}

// What lies below a directory's key starts with this.
std::string Below(const std::string& key) { return key == "/" ? key : key + "/"; }

}  // namespace

// With the working directory "/", "A\..\B//c.txt" becomes "/B/c.txt": empty parts and "." are
// dropped, and ".." takes away the part before it, or nothing at the root. The parts are views
// into whole, which must stay unchanged until the key is joined.
std::string MemoryFiles::Key(std::string_view name) const {
  std::string whole(DosName(name).View());
  std::replace(whole.begin(), whole.end(), '\\', '/');
  if (!whole.starts_with('/')) whole = workingDirectory + "/" + whole;
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= whole.size();) {
    std::size_t end = std::min(whole.find('/', at), whole.size());
    std::string_view part = std::string_view(whole).substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string key;
  for (std::string_view part : parts) key.append("/").append(part);
  return key.empty() ? "/" : key;
}

// The exact spelling wins; otherwise the first match in map order is taken. The pointer is to the
// key inside the map, so it stays valid while other files are added, but not once this file is
// erased.
const std::string* MemoryFiles::FindFile(const std::string& key) const {
  if (auto exact = files_.find(key); exact != files_.end()) return &exact->first;
  for (const auto& [held, bytes] : files_) {
    if (SameIgnoringCase(held, key)) return &held;
  }
  return nullptr;
}

bool MemoryFiles::IsDirectory(const std::string& key) const {
  for (const std::string& d : directories_) {
    if (SameIgnoringCase(d, key)) return true;
  }
  for (const auto& [held, bytes] : files_) {
    // The slash that Below adds keeps "/ab/x" from making "/a" a directory.
    if (StartsIgnoringCase(held, Below(key))) return true;
  }
  return false;
}

NameCheck MemoryFiles::CheckName(FileHandle h, std::string_view dosName) {
  auto it = open_.find(h);
  // No such handle: the next call on it says so.
  if (it == open_.end()) return NameCheck::kSameFile;
  const std::string* named = FindFile(Key(dosName));
  if (named != nullptr)
    return *named == it->second.file ? NameCheck::kSameFile : NameCheck::kOtherFile;
  // The name leads nowhere now; what is left to tell is whether the handle's own file is still
  // held under its key.
  return files_.contains(it->second.file) ? NameCheck::kNoneLinked : NameCheck::kNoneUnlinked;
}

// Null for an unknown handle and also for one whose file was removed, so callers answer 6 in both
// cases. After a non-null answer, open_[h] finds the existing entry and adds none.
std::string* MemoryFiles::OpenFile(FileHandle h) {
  auto handle = open_.find(h);
  if (handle == open_.end()) return nullptr;
  auto file = files_.find(handle->second.file);
  return file == files_.end() ? nullptr : &file->second;
}

void MemoryFiles::Put(std::string_view name, std::string_view bytes) {
  std::string key = Key(name);
  const std::string* held = FindFile(key);
  MakeDirectory(Parent(key));
  // An existing file keeps its held spelling, so no second file arises that differs only in case.
  files_[held != nullptr ? *held : key] = std::string(bytes);
}

std::string MemoryFiles::Contents(std::string_view name) const {
  const std::string* held = FindFile(Key(name));
  return held != nullptr ? files_.at(*held) : std::string();
}

bool MemoryFiles::Exists(std::string_view name) const { return FindFile(Key(name)) != nullptr; }

std::vector<std::string> MemoryFiles::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

bool MemoryFiles::SameName(std::string_view a, std::string_view b) const {
  return !a.empty() && !b.empty() && SameIgnoringCase(Key(a), Key(b));
}

void MemoryFiles::MakeDirectory(std::string_view name) {
  for (std::string key = Key(name); key != "/"; key = Parent(key)) directories_.insert(key);
}

void MemoryFiles::Remove(std::string_view name) {
  std::string key = Key(name);
  std::erase_if(files_, [&](const auto& file) {
    return SameIgnoringCase(file.first, key) || StartsIgnoringCase(file.first, Below(key));
  });
  // The root stays in the set even when everything is removed.
  std::erase_if(directories_, [&](const std::string& d) {
    return d != "/" && (SameIgnoringCase(d, key) || StartsIgnoringCase(d, Below(key)));
  });
}

OpenResult MemoryFiles::Open(std::string_view dosName, OpenMode mode) {
  if (DosName(dosName).Empty()) return {-1, 2};
  std::string key = Key(dosName);
  const std::string* held = FindFile(key);
  bool created = false;
  if (held == nullptr) {
    // These checks run only when no file has the name, and their order picks the code: a directory
    // answers 5 before a missing parent answers 3, and only then does the mode matter.
    if (IsDirectory(key)) return {-1, 5};
    if (!IsDirectory(Parent(key))) return {-1, 3};
    if (mode == OpenMode::kReplace) return OpenReplacement(key);
    if (mode != OpenMode::kCreate && mode != OpenMode::kReadWriteOrCreate) return {-1, 2};
    held = &files_.emplace(key, std::string()).first->first;
    created = mode == OpenMode::kReadWriteOrCreate;
  } else if (mode == OpenMode::kReplace) {
    return OpenReplacement(*held);
  } else if (mode == OpenMode::kCreate) {
    files_[*held].clear();
  }
  FileHandle h = nextHandle_++;
  open_[h] = {*held, mode != OpenMode::kReadOnly, 0, {}};
  return {h, 0, created};
}

IoResult MemoryFiles::Read(FileHandle h, uint8_t* buffer, std::size_t size) {
  const std::string* file = OpenFile(h);
  if (file == nullptr) return {0, 6};
  uint64_t& position = open_[h].position;
  // A position at or past the end gives 0 bytes with code 0. With 12 bytes held, position 8 and
  // size 10, n is 4, or 3 when readLimit is 3.
  std::size_t n =
      position < file->size() ? std::min<std::size_t>(size, file->size() - position) : 0;
  if (readLimit != 0) n = std::min(n, readLimit);
  std::copy_n(file->data() + position, n, buffer);
  position += n;
  return {n, 0};
}

IoResult MemoryFiles::Write(FileHandle h, const uint8_t* bytes, std::size_t size) {
  std::string* file = OpenFile(h);
  if (file == nullptr) return {0, 6};
  Handle& handle = open_[h];
  if (!handle.writable) return {0, 5};
  // Writing past the end fills the gap with zero bytes: 2 bytes at position 5 of a 3-byte file
  // make it 7 long.
  if (file->size() < handle.position + size) file->resize(handle.position + size);
  std::copy_n(bytes, size, file->data() + handle.position);
  handle.position += size;
  return {size, 0};
}

uint16_t MemoryFiles::Seek(FileHandle h, uint64_t position) {
  if (OpenFile(h) == nullptr) return 6;
  open_[h].position = position;
  return 0;
}

SizeResult MemoryFiles::Size(FileHandle h) {
  const std::string* file = OpenFile(h);
  if (file == nullptr) return {0, 6};
  return {file->size(), 0};
}

uint16_t MemoryFiles::Truncate(FileHandle h, uint64_t length) {
  std::string* file = OpenFile(h);
  if (file == nullptr) return 6;
  if (!open_[h].writable) return 5;
  // A length beyond the current size grows the file with zero bytes; the handle's position does
  // not move.
  file->resize(length);
  return 0;
}

OpenResult MemoryFiles::OpenReplacement(const std::string& target) {
  FileHandle h = nextHandle_++;
  std::size_t slash = target.rfind('/');
  // For target "/D/A.DAT" and handle 12 this is "/D/.A.DAT.pelnix-new.12"; the handle number keeps
  // two replacements of one target apart.
  std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) +
                          ".pelnix-new." + std::to_string(h);
  files_[temporary].clear();
  open_[h] = {temporary, true, 0, target};
  return {h, 0};
}

uint16_t MemoryFiles::Replace(FileHandle h) {
  auto handle = open_.find(h);
  if (handle == open_.end()) return 6;
  if (!handle->second.replaces.empty()) {
    auto file = files_.find(handle->second.file);
    if (file != files_.end()) {
      files_[handle->second.replaces] = std::move(file->second);
      files_.erase(file);
    }
  }
  // The handle ends here whether or not it replaced anything, so a later Close on it finds nothing
  // to discard.
  open_.erase(handle);
  return 0;
}

uint16_t MemoryFiles::Close(FileHandle h) {
  auto handle = open_.find(h);
  // Closing without Replace drops the temporary file and leaves the target as it was. This must
  // come before the handle is erased, since the handle holds the temporary key.
  if (handle != open_.end() && !handle->second.replaces.empty()) files_.erase(handle->second.file);
  open_.erase(h);
  return 0;
}

}  // namespace platform
