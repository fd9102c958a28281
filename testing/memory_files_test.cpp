// The in-memory files against the POSIX files they stand in for: the same
// names, opens and transfers give the same DOS codes and bytes on both, so
// a unit test on the in-memory disk sees what the programs see on a real one.
#include "testing/memory_files.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files/posix_files.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

// Both file systems with the same files under a directory of their own.
struct TwoDisks {
  TwoDisks() {
    for (const auto& [name, bytes] : kFiles) {
      real.Write(name, bytes);
      memory.Put(kMemoryBase + name, bytes);
    }
    real.MakeDirectory("empty");
    memory.MakeDirectory(kMemoryBase + "empty");
  }
  // The name on each disk: the directory's path, then the rest as given.
  std::string RealName(const std::string& rest) const { return real.Prefix() + rest; }
  std::string MemoryName(const std::string& rest) const { return kMemoryBase + rest; }

  static inline const std::pair<std::string, std::string> kFiles[] = {
      {"a.txt", "alpha"}, {"sub/b.txt", "beta"}, {"Mixed.Dat", "mixed"}};
  const std::string kMemoryBase = "/disk/";
  TempDir real;
  MemoryFiles memory;
};

// What a disk answers to an open and a read of the whole file.
std::string Answer(Files& files, const std::string& name, OpenMode mode) {
  OpenResult opened = files.Open(name, mode);
  if (opened.code != 0) return "open " + std::to_string(opened.code);
  uint8_t buffer[64];
  IoResult got = files.Read(opened.handle, buffer, sizeof buffer);
  files.Close(opened.handle);
  return "read " + std::to_string(got.code) + " " +
         std::string(reinterpret_cast<char*>(buffer), got.count);
}

TEST(MemoryFiles, NamesAndOpensAnswerAsThePosixFilesDo) {
  struct Case {
    const char* what;
    std::string rest;  // behind the disk's directory
    OpenMode mode;
  } const kCases[] = {
      {"a file", "a.txt", OpenMode::kReadOnly},
      {"read-write", "a.txt", OpenMode::kReadWrite},
      {"created again: cut to nothing", "a.txt", OpenMode::kCreate},
      {"another case", "A.TXT", OpenMode::kReadOnly},
      {"a directory in another case", "SUB/b.txt", OpenMode::kReadOnly},
      {"backslashes", "sub\\b.txt", OpenMode::kReadOnly},
      {"separators doubled", "sub//\\b.txt", OpenMode::kReadOnly},
      {"dot and dot-dot", "./sub/../a.txt", OpenMode::kReadOnly},
      {"a NUL ends the name", std::string("a.txt\0junk", 10), OpenMode::kReadOnly},
      {"missing file", "none.txt", OpenMode::kReadOnly},
      {"missing file, read-write", "none.txt", OpenMode::kReadWrite},
      {"missing directory", "nodir/a.txt", OpenMode::kReadOnly},
      {"created in a missing directory", "nodir/a.txt", OpenMode::kCreate},
      {"created anew", "new.txt", OpenMode::kCreate},
      {"created over another case", "mixed.dat", OpenMode::kCreate},
      {"a directory", "empty", OpenMode::kReadOnly},
      {"a directory, created", "empty", OpenMode::kCreate},
      {"a file as a directory", "a.txt/b.txt", OpenMode::kReadOnly},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TwoDisks disks;
    EXPECT_EQ(Answer(disks.memory, disks.MemoryName(c.rest), c.mode),
              Answer(PosixFiles(), disks.RealName(c.rest), c.mode));
    EXPECT_EQ(disks.memory.Contents(disks.MemoryName("Mixed.Dat")), disks.real.Read("Mixed.Dat"));
  }
}

TEST(MemoryFiles, OnlyTheFirst79CharactersCount) {
  TwoDisks disks;
  const std::string memoryKept = disks.MemoryName(std::string(79 - 6, 'k'));
  const std::string realKept = disks.RealName(std::string(79 - disks.real.Prefix().size(), 'k'));
  disks.memory.Put(memoryKept, "kept");
  disks.real.Write(realKept.substr(disks.real.Prefix().size()), "kept");
  EXPECT_EQ(Answer(disks.memory, memoryKept + "tail", OpenMode::kReadOnly), "read 0 kept");
  EXPECT_EQ(Answer(PosixFiles(), realKept + "tail", OpenMode::kReadOnly), "read 0 kept");
}

// Writes, seeks past the end, truncation and the handles they need.
TEST(MemoryFiles, TransfersAnswerAsThePosixFilesDo) {
  TwoDisks disks;
  struct Disk {
    Files& files;
    std::string name;
  } const both[] = {{disks.memory, disks.MemoryName("a.txt")},
                    {PosixFiles(), disks.RealName("a.txt")}};
  std::string answers[2];
  for (int d = 0; d < 2; ++d) {
    Files& files = both[d].files;
    std::string& a = answers[d];
    const uint8_t bytes[] = {'x', 'y'};
    OpenResult reading = files.Open(both[d].name, OpenMode::kReadOnly);
    a += " write on read-only " + std::to_string(files.Write(reading.handle, bytes, 2).code);
    a += " truncate on read-only " + std::to_string(files.Truncate(reading.handle, 1));
    files.Close(reading.handle);
    OpenResult writing = files.Open(both[d].name, OpenMode::kReadWrite);
    a += " seek " + std::to_string(files.Seek(writing.handle, 7));
    a += " write " + std::to_string(files.Write(writing.handle, bytes, 2).count);
    a += " size " + std::to_string(files.Size(writing.handle).size);
    a += " truncate " + std::to_string(files.Truncate(writing.handle, 6));
    a += " size " + std::to_string(files.Size(writing.handle).size);
    files.Close(writing.handle);
    a += " read on no handle " + std::to_string(files.Read(9999, nullptr, 0).code);
  }
  EXPECT_EQ(answers[0], answers[1]);
  EXPECT_EQ(disks.memory.Contents(disks.MemoryName("a.txt")), disks.real.Read("a.txt"));
  EXPECT_EQ(disks.memory.Contents(disks.MemoryName("a.txt")), std::string("alpha\0", 6));
}

// A replacement: the name keeps the old text while the new one is written,
// takes the new text at Replace, keeps the old one when closed without it;
// refusals as a created file's.
TEST(MemoryFiles, ReplacementsAnswerAsThePosixFilesDo) {
  struct Case {
    const char* what;
    std::string rest;
    bool replace;  // Replace at the end, else Close
  } const kCases[] = {
      {"replaced", "a.txt", true},
      {"dropped", "a.txt", false},
      {"another case", "A.TXT", true},
      {"a missing file, created at the end", "new.txt", true},
      {"a missing file, dropped", "new.txt", false},
      {"missing directory", "nodir/a.txt", true},
      {"a directory", "empty", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TwoDisks disks;
    struct Disk {
      Files& files;
      std::string name;
    } const both[] = {{disks.memory, disks.MemoryName(c.rest)},
                      {PosixFiles(), disks.RealName(c.rest)}};
    std::string answers[2];
    for (int d = 0; d < 2; ++d) {
      Files& files = both[d].files;
      std::string& a = answers[d];
      OpenResult opened = files.Open(both[d].name, OpenMode::kReplace);
      a = "open " + std::to_string(opened.code);
      if (opened.code != 0) continue;
      const uint8_t bytes[] = {'n', 'e', 'w'};
      a += " write " + std::to_string(files.Write(opened.handle, bytes, 3).count);
      a += " meanwhile " + Answer(files, both[d].name, OpenMode::kReadOnly);
      a += " end " +
           std::to_string(c.replace ? files.Replace(opened.handle) : files.Close(opened.handle));
      a += " then " + Answer(files, both[d].name, OpenMode::kReadOnly);
    }
    EXPECT_EQ(answers[0], answers[1]);
    // Nothing is left beside the files.
    EXPECT_EQ(disks.memory.Names().size(),
              std::size(TwoDisks::kFiles) + (c.replace && c.rest == "new.txt" ? 1 : 0));
  }
}

}  // namespace
}  // namespace platform
