// Tests of the entries file: the end-marker cut on every open, entries that
// land whole at the true end while other nodes append, full-disk writes that
// leave the file as it was, the lock held only around the cut and the write
// with the sync after it, failed syncs cut back only while the entry is
// still the file's last line, blocking in spells with a watch between them
// while another holds the lock, a file system without locks, and a file
// replaced or removed under its name before the save. On the fake
// platform's in-memory disk, but for another node's lock, a device, a
// replaced file and a failed sync, where the real disk is the point.
#include "common/entries_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "platform/files/posix_files.h"
#include "platform/seam/forwarding_files.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileHandle;

// Forwards to the files it wraps and notes the calls that matter for sharing
// the file: where the lock is tried, waited for and released, every write,
// sync, close. TryLock and LockWithin give their scripted answers first;
// Sync runs beforeSync, then fails while syncCode is set.
class RecordingFiles : public platform::ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;
  platform::IoResult Write(FileHandle h, const uint8_t* bytes, std::size_t size) override {
    Note("write");
    return ForwardingFiles::Write(h, bytes, size);
  }
  uint16_t Truncate(FileHandle h, uint64_t length) override {
    Note("truncate");
    return ForwardingFiles::Truncate(h, length);
  }
  uint16_t Close(FileHandle h) override {
    Note("close");
    return ForwardingFiles::Close(h);
  }
  uint16_t TryLock(FileHandle h) override {
    Note("trylock");
    if (lockAnswers.empty()) return ForwardingFiles::TryLock(h);
    uint16_t answer = lockAnswers.front();
    lockAnswers.pop_front();
    return answer;
  }
  uint16_t LockWithin(FileHandle h, uint32_t maxMs) override {
    Note("lockwithin");
    waitedMs.push_back(maxMs);
    if (waitAnswers.empty()) return ForwardingFiles::LockWithin(h, maxMs);
    uint16_t answer = waitAnswers.front();
    waitAnswers.pop_front();
    return answer;
  }
  uint16_t Unlock(FileHandle h) override {
    Note("unlock");
    return ForwardingFiles::Unlock(h);
  }
  uint16_t Sync(FileHandle h) override {
    Note("sync");
    if (beforeSync) beforeSync();
    return syncCode != 0 ? syncCode : ForwardingFiles::Sync(h);
  }

  std::string calls;
  std::deque<uint16_t> lockAnswers;
  std::deque<uint16_t> waitAnswers;
  std::vector<uint32_t> waitedMs;
  std::function<void()> beforeSync;
  uint16_t syncCode = 0;

 private:
  void Note(const char* call) {
    if (!calls.empty()) calls += ' ';
    calls += call;
  }
};

void OpenAt(EntriesFile& file, const std::string& path) {
  NameEntriesFile(file, ShortText(path));
  OpenEntriesFile(file);
}

class EntriesFileTest : public records_test::FreshRecords, public ::testing::Test {
 protected:
  EntriesFileTest() { disk_.MakeDirectory("/door"); }

  void Store(const std::string& bytes) { disk_.Put(path_, bytes); }
  std::string Stored() const { return disk_.Contents(path_); }
  void Open(EntriesFile& file) { OpenAt(file, path_); }

  const std::string path_ = "/door/pelnix.dat";
  platform::MemoryFiles disk_;
  RecordingFiles recorder_{disk_};
  platform::FakePlatform fake_{recorder_};
};

// Real files in a temporary directory, for what only a disk has.
class EntriesFileOnDiskTest : public records_test::FreshRecords, public ::testing::Test {
 protected:
  platform::TempDir dir_;
  const std::string path_ = dir_.PathOf("pelnix.dat");
  RecordingFiles recorder_{platform::PosixFiles()};
  platform::FakePlatform fake_{recorder_};
};

TEST_F(EntriesFileTest, CutsTheEndMarkerAndAppendsTheEntry) {
  struct Case {
    const char* name;
    std::string before;
    const char* entry;  // nullptr: the run saves nothing
    std::string after;
  };
  const std::string far(10, 'a');
  const std::string window(128, 'w');
  const Case kCases[] = {
      {"empty file", "", "abc", "abc\r\n"},
      {"last byte 0x1A, nothing saved", "old\r\n\x1A", nullptr, "old\r\n"},
      {"last byte 0x1A, entry saved", "old\r\n\x1A", "new", "old\r\nnew\r\n"},
      {"0x1A inside the last line", "xy\x1Az\r\n", "new", "xynew\r\n"},
      {"first of two markers",
       "a\x1A"
       "b\x1A"
       "c",
       "n", "an\r\n"},
      {"0x1A before the last 128 bytes stays", far + "\x1A" + std::string(189, 'b'), "new",
       far + "\x1A" + std::string(189, 'b') + "new\r\n"},
      {"0x1A exactly 128 bytes from the end", std::string("\x1A").append(127, 'b'), "new",
       "new\r\n"},
      {"0x1A 129 bytes from the end stays", "\x1A" + window, "new", "\x1A" + window + "new\r\n"},
      {"a line of blanks is an entry", "", "   ", "   \r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Store(c.before);
    EntriesFile file;
    Open(file);
    if (c.entry != nullptr) AppendEntry(file, ShortText(c.entry));
    CloseEntriesFile(file);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(Stored(), c.after);
  }
}

TEST_F(EntriesFileTest, LongestEntryIsOneLineOf257Bytes) {
  Store("");
  EntriesFile file;
  Open(file);
  AppendEntry(file, ShortText(std::string(300, 'x')));
  CloseEntriesFile(file);
  EXPECT_EQ(Stored(), std::string(255, 'x') + "\r\n");
}

// The open before the field creates a missing file and says so once; the
// saves that follow find it as any other.
TEST_F(EntriesFileTest, MissingFileIsCreatedEmptyAndSaid) {
  EntriesFile file;
  Open(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_TRUE(file.open);
  EXPECT_EQ(fake_.files.notes,
            std::vector<std::string>{path_ + " was missing and is created empty"});
  AppendEntry(file, "abc");
  CloseEntriesFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Stored(), "abc\r\n");
  EXPECT_EQ(fake_.files.notes.size(), 1u);
}

// A missing directory is no missing file: nothing is created.
TEST_F(EntriesFileTest, MissingDirectorySetsThreeAndCreatesNothing) {
  disk_.Remove(path_.substr(0, path_.rfind('/')));
  EntriesFile file;
  Open(file);
  EXPECT_EQ(PendingIoError, 3);
  EXPECT_FALSE(file.open);
  EXPECT_TRUE(fake_.files.notes.empty());
  EXPECT_TRUE(disk_.Names().empty());
}

TEST_F(EntriesFileTest, RefusedOpenLeavesTheSystemsCode) {
  Store("old\r\n\x1A");
  fake_.files.faults = {{platform::FileCall::kOpen, "pelnix.dat", 0, 5}};
  EntriesFile file;
  Open(file);
  EXPECT_EQ(PendingIoError, 5);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(Stored(), "old\r\n\x1A");
}

// Two nodes open the file before either caller has typed; each entry still
// lands whole behind the other, none over it.
TEST_F(EntriesFileTest, EntryLandsAtTheTrueEndWhenAnotherNodeSavedMeanwhile) {
  Store("old\r\n\x1A");
  EntriesFile first;
  EntriesFile second;
  Open(first);
  Open(second);
  AppendEntry(second, ShortText("from node 2"));
  AppendEntry(first, ShortText("from node 1"));
  AppendEntry(second, ShortText("again 2"));
  CloseEntriesFile(first);
  CloseEntriesFile(second);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Stored(), "old\r\nfrom node 2\r\nfrom node 1\r\nagain 2\r\n");
}

TEST_F(EntriesFileTest, FullDiskLeavesTheFileAsItWas) {
  for (uint64_t space : {0, 1, 4, 6}) {
    SCOPED_TRACE(space);
    Reset();
    Store("old\r\n");
    EntriesFile file;
    Open(file);
    fake_.files.faults = {{platform::FileCall::kWrite, "", space, 101}};
    AppendEntry(file, ShortText("abcde"));  // 7 bytes with its line end
    EXPECT_EQ(PendingIoError, 101);
    EXPECT_EQ(Stored(), "old\r\n");
    CloseEntriesFile(file);
    EXPECT_EQ(Stored(), "old\r\n");
    fake_.files.faults.clear();
  }
}

TEST_F(EntriesFileTest, NothingIsWrittenWhileAFailureIsPending) {
  Store("old\r\n");
  EntriesFile file;
  Open(file);
  PendingIoError = 162;
  AppendEntry(file, ShortText("abc"));
  CloseEntriesFile(file);
  EXPECT_EQ(PendingIoError, 162);
  EXPECT_EQ(Stored(), "old\r\n");
}

TEST_F(EntriesFileTest, UseWhileClosedSetsItsCode) {
  EntriesFile file;
  NameEntriesFile(file, ShortText(path_));
  AppendEntry(file, ShortText("abc"));
  EXPECT_EQ(PendingIoError, 105);
  PendingIoError = 0;
  CloseEntriesFile(file);
  EXPECT_EQ(PendingIoError, 103);
}

// The lock is held around the cut and around the one write of the line,
// and released in between, so a caller who types slowly holds up no other
// node; the sync comes after the release, so nodes saving together do not
// sync one after another, and before the save returns, which is before the
// door says it was saved.
TEST_F(EntriesFileTest, LocksOnlyAroundTheCutAndTheWriteAndSyncsTheEntryAfter) {
  Store("old\r\n\x1A");
  EntriesFile file;
  Open(file);
  EXPECT_EQ(recorder_.calls, "close trylock truncate unlock");
  recorder_.calls.clear();
  AppendEntry(file, ShortText("abc"));
  EXPECT_EQ(recorder_.calls, "trylock write unlock sync");
  recorder_.calls.clear();
  CloseEntriesFile(file);
  EXPECT_EQ(recorder_.calls, "sync close");
}

// Another program holds the lock: before each spell of blocking for it (of
// at most 50 ms) comes one look of the platform's wait that does not wait
// (it puts the screen and the line out, and lets the line see a hang-up),
// and then the door's watch; the first spell that ends with the lock goes
// on to the save.
TEST_F(EntriesFileTest, HeldLockIsWaitedForInSpellsWithAWatchBetween) {
  static int watched;
  watched = 0;
  Store("old\r\n");
  EntriesFile file;
  NameEntriesFile(file, ShortText(path_), [] { ++watched; });
  recorder_.lockAnswers = {33};
  recorder_.waitAnswers = {33, 33};
  OpenEntriesFile(file);
  EXPECT_EQ(fake_.wait.waits, 3);
  EXPECT_EQ(watched, 3);
  recorder_.lockAnswers = {33};
  recorder_.waitAnswers = {33, 33, 33};
  recorder_.calls.clear();
  AppendEntry(file, ShortText("abc"));
  EXPECT_EQ(recorder_.calls,
            "trylock lockwithin lockwithin lockwithin lockwithin write unlock sync");
  EXPECT_EQ(fake_.wait.waits, 7);
  EXPECT_EQ(fake_.wait.maxMsAsked, std::vector<uint32_t>(7, 0)) << "a look must not wait";
  EXPECT_TRUE(fake_.wait.lastWatchedLine);
  EXPECT_EQ(watched, 7);
  EXPECT_EQ(recorder_.waitedMs, std::vector<uint32_t>(7, 50));
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Stored(), "old\r\nabc\r\n");
}

// A file system that keeps no locks (36) still gets the whole entry at the
// end, with no lock asked for again and one report line for the run; any
// other refusal stops the save with its code and writes nothing.
TEST_F(EntriesFileTest, LockRefusals) {
  Store("old\r\n\x1A");
  EntriesFile file;
  recorder_.lockAnswers = {36};
  Open(file);
  AppendEntry(file, ShortText("abc"));
  EXPECT_EQ(recorder_.calls, "close trylock truncate write sync");
  EXPECT_EQ(fake_.files.failureReports, std::vector<std::string>{"36 saves are not locked"});
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(Stored(), "old\r\nabc\r\n");
  CloseEntriesFile(file);

  EntriesFile other;
  Open(other);
  recorder_.lockAnswers = {6};
  AppendEntry(other, ShortText("def"));
  EXPECT_EQ(PendingIoError, 6);
  EXPECT_EQ(Stored(), "old\r\nabc\r\n");
}

// Another node holds the real lock (the open file description's, on a
// handle of its own) while it writes: the door blocks for it and then puts
// the entry behind what that node wrote. The other node finishes at the
// door's first watch, so the door is not past the lock before then.
TEST_F(EntriesFileOnDiskTest, EntryWaitsForAnotherNodesLock) {
  dir_.Write("pelnix.dat", "old\r\n");
  static std::function<void()> watch;
  int watches = 0;
  std::string seen;
  int other = -1;
  watch = [&] {
    if (++watches > 1) return;
    seen = dir_.Read("pelnix.dat");
    ASSERT_EQ(write(other, "theirs\r\n", 8), 8);
    struct flock whole {};
    whole.l_type = F_UNLCK;
    fcntl(other, F_OFD_SETLK, &whole);
  };
  EntriesFile file;
  NameEntriesFile(file, ShortText(path_), [] { watch(); });
  OpenEntriesFile(file);
  other = open(path_.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(other, F_OFD_SETLK, &whole), 0);
  AppendEntry(file, ShortText("mine"));
  close(other);
  EXPECT_GE(watches, 1);
  EXPECT_EQ(seen, "old\r\n") << "written while another node held the lock";
  CloseEntriesFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(dir_.Read("pelnix.dat"), "old\r\ntheirs\r\nmine\r\n");
  watch = nullptr;
}

// A save that cannot be put on the disk is no save, and its sync's code is
// pending. The sync comes after the lock was let go, so the line is cut
// off again only while it is still the last thing in the file the name
// leads to; whatever another program did meanwhile is kept.
TEST_F(EntriesFileOnDiskTest, FailedSyncCutsTheEntryOnlyWhileItIsStillLast) {
  struct Case {
    const char* what;
    std::function<void(platform::TempDir&, const std::string&)> meanwhile;
    std::string after;     // pelnix.dat
    std::string oldAfter;  // the file the door opened, where the name leads elsewhere now
  };
  const Case kCases[] = {
      {"nothing happened: the entry is cut off", nullptr, "old\r\n", ""},
      {"another node saved behind it: both stay",
       [](platform::TempDir& dir, const std::string& path) {
         dir.Write("pelnix.dat", dir.Read("pelnix.dat") + "theirs\r\n");
         (void)path;
       },
       "old\r\nmine\r\ntheirs\r\n", ""},
      {"the file was replaced: the new one and the old one stay",
       [](platform::TempDir& dir, const std::string& path) {
         fs::rename(path, dir.PathOf("was.dat"));
         fs::rename(dir.Write("new.dat", "new\r\n"), path);
       },
       "new\r\n", "old\r\nmine\r\n"},
      {"the file was cut short: nothing is cut further",
       [](platform::TempDir& dir, const std::string& path) {
         (void)path;
         dir.Write("pelnix.dat", "old\r\nmi");
       },
       "old\r\nmi", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    PendingIoError = 0;
    dir_.Write("pelnix.dat", "old\r\n");
    EntriesFile file;
    OpenAt(file, path_);
    recorder_.syncCode = 162;
    recorder_.beforeSync = [&] {
      if (c.meanwhile) c.meanwhile(dir_, path_);
    };
    recorder_.calls.clear();
    AppendEntry(file, ShortText("mine"));
    recorder_.syncCode = 0;
    recorder_.beforeSync = nullptr;
    EXPECT_EQ(PendingIoError, 162);
    EXPECT_TRUE(recorder_.calls.starts_with("trylock write unlock sync trylock"))
        << recorder_.calls;
    EXPECT_TRUE(recorder_.calls.ends_with("unlock")) << recorder_.calls;
    EXPECT_EQ(dir_.Read("pelnix.dat"), c.after);
    if (!c.oldAfter.empty()) {
      EXPECT_EQ(dir_.Read("was.dat"), c.oldAfter);
    }
    PendingIoError = 0;
    CloseEntriesFile(file);
  }
}

TEST_F(EntriesFileOnDiskTest, DeviceIsWrittenWithoutCutOrLock) {
  std::error_code ignored;
  fs::create_symlink("/dev/null", path_, ignored);
  if (ignored) GTEST_SKIP() << "no symbolic link to /dev/null here";
  EntriesFile file;
  OpenAt(file, path_);
  AppendEntry(file, ShortText("abc"));
  CloseEntriesFile(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(recorder_.calls, "close write close");
}

// The sysop's tool rewrote the file while the caller typed: a new file was
// renamed over the one the door opened at the start. The entry goes into
// the new file, its end marker cut first as at the start, and the old one
// is let go untouched.
TEST_F(EntriesFileOnDiskTest, EntryGoesIntoTheFileThatReplacedTheOpenOne) {
  struct Case {
    const char* what;
    std::string replacement;
    const char* calls;  // from the save on
    std::string after;
  };
  const Case kCases[] = {
      {"a rewritten file", "one\r\n", "trylock unlock close trylock write unlock sync",
       "one\r\nmine\r\n"},
      {"one with an end marker", "one\r\n\x1a tail",
       "trylock unlock close trylock truncate write unlock sync", "one\r\nmine\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Reset();
    dir_.Write("pelnix.dat", "one\r\nspam\r\n");
    EntriesFile file;
    OpenAt(file, path_);
    int old = open(path_.c_str(), O_RDONLY);
    fs::rename(dir_.Write("new.dat", c.replacement), path_);
    recorder_.calls.clear();
    AppendEntry(file, ShortText("mine"));
    EXPECT_EQ(recorder_.calls, c.calls);
    CloseEntriesFile(file);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(dir_.Read("pelnix.dat"), c.after);
    char kept[32] = {};
    EXPECT_EQ(read(old, kept, sizeof kept), 11) << "the old file changed";
    close(old);
  }
}

// The open file lost its name: renamed away it still has one and takes the
// entry; removed, it has none, and the save fails as for a missing file,
// without making the file again.
TEST_F(EntriesFileOnDiskTest, AFileThatLostItsNameIsWrittenOnlyWhileItHasAnother) {
  dir_.Write("pelnix.dat", "one\r\n");
  EntriesFile file;
  OpenAt(file, path_);
  fs::rename(path_, dir_.PathOf("kept.dat"));
  AppendEntry(file, ShortText("mine"));
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(dir_.Read("kept.dat"), "one\r\nmine\r\n");

  dir_.Remove("kept.dat");
  AppendEntry(file, ShortText("lost"));
  EXPECT_EQ(PendingIoError, 2);
  EXPECT_FALSE(dir_.Exists("pelnix.dat"));
  PendingIoError = 0;
  CloseEntriesFile(file);
}

// The file that replaced the open one cannot be opened: the save fails with
// the code an open at the start would have given, and nothing is written.
TEST_F(EntriesFileOnDiskTest, AReplacementThatCannotBeOpenedFailsTheSaveWithItsCode) {
  dir_.Write("pelnix.dat", "one\r\n");
  EntriesFile file;
  OpenAt(file, path_);
  fs::rename(dir_.Write("new.dat", "new\r\n"), path_);
  fake_.files.faults.push_back({platform::FileCall::kOpen, "pelnix.dat", 0, 5});
  AppendEntry(file, ShortText("mine"));
  EXPECT_EQ(PendingIoError, 5);
  EXPECT_FALSE(file.open);
  EXPECT_EQ(dir_.Read("pelnix.dat"), "new\r\n");
}

}  // namespace
