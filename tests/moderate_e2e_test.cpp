// The built moderating tool against real door directories: what list and
// remove show and leave, the calls of the doors' log under the entries they
// saved, each refusal with its exit code and the file as it
// was, a symbolic link rewritten at its target, 32 doors saving round after
// round while entries are removed (no saved entry lost or torn, every
// removed one gone), a door whose file was replaced between its field and
// Enter, a full disk (a small tmpfs) during the rewrite, and an owner the
// tool's user cannot give the new file. The last two need root and are
// skipped elsewhere.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/posix_files.h"
#include "testing/address_sanitizer.h"
#include "testing/door_session.h"
#include "testing/extended_attributes.h"
#include "testing/fault_fixture.h"
#include "testing/program_architecture.h"
#include "testing/run_program.h"
#include "testing/small_disk.h"
#include "testing/temp_dir.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using e2e::DoorDirectory;
using e2e::DoorSession;

const std::string kSettings = "news.ans\r\npelnix.dat\r\n10\r\n5\r\n14\r\n";

e2e::RunResult Moderate(std::vector<std::string> args) {
  e2e::RunOptions options;
  options.args = std::move(args);
  return e2e::RunProgram(e2e::ProgramPath("moderate"), options);
}

// The names in a directory, so that no new file is seen left behind.
std::string Names(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string &n : names) joined += (joined.empty() ? "" : " ") + n;
  return joined;
}

TEST(ModerateE2e, ListsAndRemovesEntriesByTheNumbersThePickerAnnounces) {
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  const std::string entries = "first\r\n\x1b[5mspam\r\ncaf\x82\rlast\r\n\x1a behind";
  dir.Write("pelnix.dat", entries);

  e2e::RunResult list = Moderate({"list", "--dir", dir.Path()});
  EXPECT_EQ(list.exitCode, 0) << list.errors;
  EXPECT_EQ(list.output, "1\tfirst\n2\t\\x1b[5mspam\n3\tcaf\\x82\n4\tlast\n");
  const std::string marker = "end marker (0x1A) at byte " + std::to_string(entries.find('\x1a'));
  EXPECT_NE(list.errors.find(marker), std::string::npos) << list.errors;
  list = Moderate({"list", "--utf8", "--dir", dir.Path()});
  EXPECT_EQ(list.output, "1\tfirst\n2\t\\x1b[5mspam\n3\tcaf\xc3\xa9\n4\tlast\n");

  e2e::RunResult dry = Moderate({"remove", "--dir", dir.Path(), "--dry-run", "2"});
  EXPECT_EQ(dry.exitCode, 0) << dry.errors;
  EXPECT_EQ(dry.output, "2\t\\x1b[5mspam\n");
  EXPECT_EQ(dir.Read("pelnix.dat"), entries);

  e2e::RunResult removed = Moderate({"remove", "--dir", dir.Path(), "4", "2"});
  EXPECT_EQ(removed.exitCode, 0) << removed.errors;
  EXPECT_EQ(removed.output, "2\t\\x1b[5mspam\n4\tlast\n");
  EXPECT_EQ(dir.Read("pelnix.dat"), "first\r\ncaf\x82\r\x1a behind");
  EXPECT_EQ(Names(dir.Path()), "pelnix.dat pelnix.set");

  removed = Moderate({"remove", "--file", dir.PathOf("pelnix.dat"), "--match", "caf"});
  EXPECT_EQ(removed.exitCode, 0) << removed.errors;
  EXPECT_EQ(dir.Read("pelnix.dat"), "first\r\n\x1a behind");
}

TEST(ModerateE2e, RewritesALinkedEntriesFileAtItsTarget) {
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  dir.Write("store/wall.dat", "keep\r\nspam\r\n");
  fs::create_symlink("store/wall.dat", dir.PathOf("pelnix.dat"));
  e2e::RunResult r = Moderate({"remove", "--dir", dir.Path(), "--match", "spam"});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_TRUE(fs::is_symlink(dir.PathOf("pelnix.dat")));
  EXPECT_EQ(dir.Read("store/wall.dat"), "keep\r\n");
  EXPECT_EQ(Names(dir.PathOf("store")), "wall.dat");
}

TEST(ModerateE2e, EachRefusalHasItsCodeAndLeavesTheFile) {
  struct Case {
    const char *what;
    std::vector<std::string> args;  // DIR: the test's directory
    int exitCode;
    const char *says;
  };
  const Case kCases[] = {
      {"a bad command line", {"remove", "--dir", "DIR"}, 1, "remove needs entry numbers"},
      {"no such entries file", {"list", "--file", "DIR/missing.dat"}, 2, "does not exist"},
      {"no such pelnix.set", {"list", "--dir", "DIR/none"}, 2, "pelnix.set: does not exist"},
      {"a number out of range",
       {"remove", "--dir", "DIR", "3"},
       3,
       "no entry 3: the file holds 2 entries"},
      {"no match", {"remove", "--dir", "DIR", "--match", "SPAM"}, 4, "no entry holds that text"},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    platform::TempDir dir;
    dir.Write("pelnix.set", kSettings);
    dir.Write("pelnix.dat", "one\r\nspam\r\n");
    std::vector<std::string> args = c.args;
    for (std::string &arg : args) {
      if (arg.starts_with("DIR")) arg.replace(0, 3, dir.Path());
    }
    e2e::RunResult r = Moderate(args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_NE(r.errors.find(c.says), std::string::npos) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(dir.Read("pelnix.dat"), "one\r\nspam\r\n");
    EXPECT_EQ(Names(dir.Path()), "pelnix.dat pelnix.set");
  }
}

TEST(ModerateE2e, AnswersVersionAndHelp) {
  e2e::RunResult version = Moderate({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "pelnix-moderate " PELNIX_VERSION "\n");
  e2e::RunResult help = Moderate({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.output.starts_with("pelnix-moderate: ")) << help.output;
  EXPECT_NE(help.output.find("usage: pelnix-moderate list"), std::string::npos);
}

// The calls of real doors, as their log has them, under the entries they
// saved: equal entries each with every call that saved the text, a call
// that saved nothing under none, a removed entry's calls gone with it.
TEST(ModerateE2e, ListsTheCallsThatWroteEachEntryFromTheDoorsLog) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, "Wall\r\n", "");
  dir.Write("pelnix.set", kSettings);
  struct Call {
    const char *caller;
    const char *keys;
  } const kCalls[] = {
      {"Sam \\o/", "hi\r"}, {"Ann", "spam\r"}, {"Ann", "hi\r"}, {"Bob", "\r"}, {"Bob", "C:\\dos\r"},
  };
  for (const Call &c : kCalls) {
    DoorSession door(dir, {"1", "2", dir.Prefix(), dir.Prefix()},
                     {std::string("PELNIX_CALLER=") + c.caller});
    ASSERT_TRUE(door.WaitForCaller(e2e::kField)) << door.Local();
    door.SendCaller(c.keys);
    ASSERT_EQ(door.Wait(), 0) << door.Local();
  }
  ASSERT_EQ(Moderate({"remove", "--dir", dir.Path(), "2"}).exitCode, 0);

  e2e::RunOptions options;
  options.args = {"list", "--log", "--dir", dir.Path()};
  options.unsetEnv = {"PELNIX_LOG"};
  e2e::RunResult list = e2e::RunProgram(e2e::ProgramPath("moderate"), options);
  EXPECT_EQ(list.exitCode, 0) << list.errors;
  EXPECT_EQ(list.errors, "");
  const std::string time = R"(\t\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t1\t2400\t)";
  const std::regex want("1\thi\n" + time + R"(saved\tSam \\\\o/\n)" + time + "saved\tAnn\n" +
                        "2\thi\n" + time + R"(saved\tSam \\\\o/\n)" + time + "saved\tAnn\n" +
                        R"(3\tC:\\\\dos\n)" + time + "saved\tBob\n");
  EXPECT_TRUE(std::regex_match(list.output, want)) << list.output;
}

// A door shows its field with the file open; the sysop removes an entry,
// which puts a new file in place; the caller's entry still lands, in the new
// file.
TEST(ModerateE2e, ADoorSavesIntoTheFileThatReplacedItsOwnWhileTheCallerTyped) {
  DoorDirectory dir;
  e2e::FillDoorFiles(dir, "\x1b[1;36mWall\r\n", "one\r\nspam\r\n");
  dir.Write("pelnix.set", kSettings);
  DoorSession door(dir);
  ASSERT_TRUE(door.WaitForCaller(e2e::kField)) << door.Local();
  e2e::RunResult r = Moderate({"remove", "--dir", dir.Path(), "2"});
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  door.SendCaller("typed meanwhile\r");
  EXPECT_EQ(door.Wait(), 0) << door.Local();
  EXPECT_EQ(dir.Read("pelnix.dat"), "one\r\ntyped meanwhile\r\n");
}

TEST(ModerateE2e, ThirtyTwoDoorsSavingWhileEntriesAreRemoved) {
  constexpr int kDoors = 32;
  constexpr int kRounds = 30;
  constexpr int kSeeds = 1000;
  DoorDirectory dir;
  std::string seeds;
  std::vector<std::string> seedTexts;
  for (int i = 0; i < kSeeds; ++i) {
    std::string text = "seed " + std::to_string(1000 + i) + ".";
    seedTexts.push_back(text);
    seeds += text + "\r\n";
  }
  e2e::FillDoorFiles(dir, "\x1b[1;36mWall\r\n", seeds);
  dir.Write("pelnix.set", kSettings);

  std::set<std::string> saved;
  std::set<std::string> removed;
  std::size_t nextSeed = 0;
  // Removes the next seed, by its text or by its number in a listing, and
  // notes what the tool says it removed.
  auto removeOne = [&](bool byNumber) {
    const std::string text = seedTexts.at(nextSeed++);
    e2e::RunResult r;
    if (byNumber) {
      e2e::RunResult list = Moderate({"list", "--dir", dir.Path()});
      ASSERT_EQ(list.exitCode, 0) << list.errors;
      std::size_t at = list.output.find("\t" + text + "\n");
      ASSERT_NE(at, std::string::npos);
      std::size_t start = list.output.rfind('\n', at) + 1;
      r = Moderate({"remove", "--dir", dir.Path(), list.output.substr(start, at - start)});
    } else {
      r = Moderate({"remove", "--dir", dir.Path(), "--match", text});
    }
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_TRUE(r.output.ends_with("\t" + text + "\n")) << r.output;
    ASSERT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    removed.insert(text);
  };

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<DoorSession>> doors;
    std::vector<std::string> entries;
    for (int node = 1; node <= kDoors; ++node) {
      doors.push_back(std::make_unique<DoorSession>(
          dir, std::vector<std::string>{std::to_string(node), "2", dir.Prefix(), dir.Prefix()}));
      std::string entry = "round " + std::to_string(round) + " node " + std::to_string(node) + " ";
      entry += std::string(40 - entry.size(), static_cast<char>('A' + node % 26));
      entries.push_back(entry);
    }
    for (auto &door : doors) ASSERT_TRUE(door->WaitForCaller(e2e::kField));
    // Every door holds the old file open now: this removal replaces it
    // under all of them.
    removeOne(round % 2 == 0);
    if (HasFatalFailure()) return;

    // More removals while the callers press Enter.
    std::atomic<bool> doorsDone{false};
    std::thread remover([&] {
      for (int i = 0; i < 20 && !doorsDone && nextSeed < seedTexts.size(); ++i) {
        removeOne(i % 2 == 1);
        if (HasFatalFailure()) return;
      }
    });
    for (int node = 1; node <= kDoors; ++node)
      doors[node - 1]->SendCaller(entries[node - 1] + "\rx");
    for (int node = 1; node <= kDoors; ++node) {
      EXPECT_EQ(doors[node - 1]->Wait(), 0) << "node " << node;
    }
    doorsDone = true;
    remover.join();
    if (HasFatalFailure()) return;
    saved.insert(entries.begin(), entries.end());

    std::vector<std::string> lines;
    ASSERT_TRUE(e2e::SplitEntries(dir.Read("pelnix.dat"), lines)) << "a torn last line";
    std::multiset<std::string> stored(lines.begin(), lines.end());
    for (const std::string &entry : saved) {
      ASSERT_EQ(stored.count(entry), 1u) << "saved entry lost or doubled: " << entry;
    }
    for (const std::string &seed : seedTexts) {
      ASSERT_EQ(stored.count(seed), removed.count(seed) == 0 ? 1u : 0u) << seed;
    }
    ASSERT_EQ(lines.size(), saved.size() + seedTexts.size() - removed.size())
        << "a torn or merged line";
  }
  EXPECT_EQ(Names(dir.Path()).find(".pelnix.dat"), std::string::npos) << "a new file left behind";
}

TEST(ModerateE2e, AFullDiskDuringTheRewriteLeavesTheOldFileWhole) {
  struct Case {
    const char *what;
    std::size_t room;  // bytes left free on the disk
  };
  const Case kCases[] = {
      {"nothing fits", 0},
      {"the new file's first pages fit", 8192},
  };
  std::string entries;
  for (int i = 0; i < 4000; ++i) entries += "entry " + std::to_string(1000 + i) + "\r\n";
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    platform::SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.Why();
    disk.Write("pelnix.set", kSettings);
    disk.Write("pelnix.dat", entries);
    disk.Fill();
    if (c.room > 0) {
      fs::resize_file(disk.PathOf("filler"), fs::file_size(disk.PathOf("filler")) - c.room);
    }
    e2e::RunResult r = Moderate({"remove", "--dir", disk.Path(), "1"});
    EXPECT_EQ(r.exitCode, 7) << r.errors;
    EXPECT_NE(r.errors.find("the disk is full"), std::string::npos) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(disk.Read("pelnix.dat"), entries);
    EXPECT_EQ(Names(disk.Path()), "filler pelnix.dat pelnix.set");
  }
}

// The tool's user can write the directory and the file but cannot give a
// new file the old one's owner: it refuses, and nothing changes.
TEST(ModerateE2e, RefusesWhereTheOwnerCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  if (!e2e::HaveCommand("setpriv")) GTEST_SKIP() << "no setpriv here to run as another user";
  constexpr int kSysop = 65533;
  constexpr int kBbs = 65534;
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  dir.Write("pelnix.dat", "one\r\nspam\r\n");
  ASSERT_EQ(chown(dir.Path().c_str(), kSysop, kSysop), 0);
  ASSERT_EQ(chown(dir.PathOf("pelnix.dat").c_str(), kBbs, kBbs), 0);
  ASSERT_EQ(chmod(dir.PathOf("pelnix.dat").c_str(), 0666), 0);
  e2e::RunOptions options;
  options.prefix = {"setpriv", "--reuid=" + std::to_string(kSysop),
                    "--regid=" + std::to_string(kSysop), "--clear-groups"};
  options.args = {"remove", "--dir", dir.Path(), "2"};
  e2e::RunResult r = e2e::RunProgram(e2e::ProgramPath("moderate"), options);
  EXPECT_EQ(r.exitCode, 6) << r.errors;
  EXPECT_NE(r.errors.find("cannot be kept"), std::string::npos) << r.errors;
  EXPECT_EQ(dir.Read("pelnix.dat"), "one\r\nspam\r\n");
  EXPECT_EQ(Names(dir.Path()), "pelnix.dat pelnix.set");
  struct stat st {};
  ASSERT_EQ(stat(dir.PathOf("pelnix.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(kBbs));
}

// The file has an attribute the tool's user may not give a new file (a file
// capability): the tool refuses with 6 rather than drop it.
TEST(ModerateE2e, RefusesWhereAnAttributeCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file a capability";
  if (!e2e::HaveCommand("setpriv")) GTEST_SKIP() << "no setpriv here to run as another user";
  constexpr int kBbs = 65534;
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  dir.Write("pelnix.dat", "one\r\nspam\r\n");
  const std::string path = dir.PathOf("pelnix.dat");
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(chown(dir.Path().c_str(), kBbs, kBbs), 0);
  ASSERT_EQ(chown(path.c_str(), kBbs, kBbs), 0);
  // Version 2 of a file capability, the binding of low ports permitted; set
  // after the chown, which would take it away.
  const std::string capability(
      "\x00\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00",
      20);
  if (!platform::SetAttribute(path, "security.capability", capability)) {
    GTEST_SKIP() << "cannot give a file a capability here";
  }
  e2e::RunOptions options;
  options.prefix = {"setpriv", "--reuid=" + std::to_string(kBbs), "--regid=" + std::to_string(kBbs),
                    "--clear-groups"};
  options.args = {"remove", "--dir", dir.Path(), "2"};
  e2e::RunResult r = e2e::RunProgram(e2e::ProgramPath("moderate"), options);
  EXPECT_EQ(r.exitCode, 6) << r.errors;
  EXPECT_NE(r.errors.find("extended attributes"), std::string::npos) << r.errors;
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
  EXPECT_EQ(dir.Read("pelnix.dat"), "one\r\nspam\r\n");
  EXPECT_EQ(Names(dir.Path()), "pelnix.dat pelnix.set");
  EXPECT_EQ(platform::AttributesOf(path).count("security.capability"), 1u);
}

ino_t Inode(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether a process waits in /proc/locks for a lock on that file.
bool LockAwaited(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string tail = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) return true;
  }
  return false;
}

// A signal while the tool waits for a door's lock: nothing was changed yet,
// and the tool says so in one line with code 9.
TEST(ModerateE2e, ASignalWhileItWaitsForTheLockEndsItWithNineAndTheFileAsItWas) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    platform::TempDir dir;
    dir.Write("pelnix.set", kSettings);
    dir.Write("pelnix.dat", "one\r\nspam\r\n");
    int door = open(dir.PathOf("pelnix.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(door, 0);
    ASSERT_EQ(platform::PosixFiles().Lock(door), 0);
    const ino_t inode = Inode(dir.PathOf("pelnix.dat"));
    e2e::RunOptions options;
    options.args = {"remove", "--dir", dir.Path(), "2"};
    options.signalWhen = [inode] { return LockAwaited(inode); };
    options.signal = signal;
    e2e::RunResult r = e2e::RunProgram(e2e::ProgramPath("moderate"), options);
    close(door);
    EXPECT_EQ(r.exitCode, 9) << r.errors;
    EXPECT_EQ(r.errors, "pelnix-moderate: interrupted: the file is as it was\n");
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(dir.Read("pelnix.dat"), "one\r\nspam\r\n");
    EXPECT_EQ(Names(dir.Path()), "pelnix.dat pelnix.set");
  }
}

// The process whose standard output is the pipe read on `fd`.
pid_t WriterOf(int fd) {
  struct stat st {};
  fstat(fd, &st);
  const std::string pipe = "pipe:[" + std::to_string(st.st_ino) + "]";
  pid_t found = 0;
  DIR *proc = opendir("/proc");
  while (const dirent *entry = proc != nullptr ? readdir(proc) : nullptr) {
    char link[64] = {};
    std::string fd1 = std::string("/proc/") + entry->d_name + "/fd/1";
    if (readlink(fd1.c_str(), link, sizeof link - 1) > 0 && pipe == link)
      found = atoi(entry->d_name);
  }
  if (proc != nullptr) closedir(proc);
  return found;
}

// The new file is in place and the tool is still showing what it removed
// (its standard output is a pipe nobody reads yet, which the list
// overfills): a signal now changes nothing, and the report is whole.
TEST(ModerateE2e, ASignalAfterTheRenameLetsItFinishAndReport) {
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  std::string entries = "keep\r\n";
  std::string shown;
  constexpr int kSpam = 3000;
  for (int i = 1; i <= kSpam; ++i) {
    std::string text = "spam " + std::to_string(i) + std::string(90, '.');
    entries += text + "\r\n";
    shown += std::to_string(i + 1) + "\t" + text + "\n";
  }
  dir.Write("pelnix.dat", entries);
  const ino_t before = Inode(dir.PathOf("pelnix.dat"));
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_GT(shown.size(), static_cast<std::size_t>(fcntl(out[0], F_GETPIPE_SZ)));
  std::atomic<bool> ended{false};
  std::atomic<bool> signalled{false};
  std::string read;
  std::thread reader([&] {
    // The rename is done once the name leads to another file; the tool is
    // then held by the full pipe until this reads.
    while (Inode(dir.PathOf("pelnix.dat")) == before && !ended) std::this_thread::yield();
    if (pid_t tool = WriterOf(out[0]); tool > 0) {
      signalled = kill(tool, SIGTERM) == 0 && kill(tool, SIGINT) == 0;
    }
    for (;;) {
      pollfd p{out[0], POLLIN, 0};
      if (poll(&p, 1, 100) == 1) {
        char piece[65536];
        ssize_t n = ::read(out[0], piece, sizeof piece);
        if (n > 0) read.append(piece, static_cast<std::size_t>(n));
      } else if (ended) {
        return;
      }
    }
  });
  e2e::RunOptions options;
  options.args = {"remove", "--dir", dir.Path(), "--match", "spam"};
  options.descriptors = {{1, out[1]}};
  e2e::RunResult r = e2e::RunProgram(e2e::ProgramPath("moderate"), options);
  ended = true;
  reader.join();
  close(out[0]);
  close(out[1]);
  EXPECT_TRUE(signalled) << "the tool was found and signalled while it showed what went";
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors, dir.Path() + "/pelnix.dat: 3000 entries removed\n");
  EXPECT_EQ(read, shown);
  EXPECT_EQ(dir.Read("pelnix.dat"), "keep\r\n");
}

// A wall larger than the address space the tool may have: it lists and
// removes in the same bounded memory.
TEST(ModerateE2e, ListsAndRemovesOnAWallLargerThanItsAddressSpace) {
  if (e2e::kAddressSanitizer) {
    GTEST_SKIP() << "a program built with AddressSanitizer reserves terabytes of address space";
  }
  if (e2e::RunsUnderEmulation()) {
    GTEST_SKIP() << "the address-space limit would bind the emulator that runs this build's "
                    "programs, not only the program; the native builds run this test";
  }
  constexpr int kLimitKiB = 32 * 1024;
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  std::string entries;
  const std::string filler(50, 'w');
  for (int i = 0; entries.size() < 48u * 1024 * 1024; ++i) {
    entries += "entry " + std::to_string(1000000 + i) + " " + filler + "\r\n";
  }
  const std::size_t lines =
      static_cast<std::size_t>(std::count(entries.begin(), entries.end(), '\n'));
  dir.Write("pelnix.dat", entries);
  const std::size_t size = entries.size();
  entries.clear();
  auto limited = [&](std::vector<std::string> args) {
    e2e::RunOptions options;
    options.prefix = {"sh", "-c", "ulimit -v " + std::to_string(kLimitKiB) + " && exec \"$@\"",
                      "sh"};
    options.args = std::move(args);
    return e2e::RunProgram(e2e::ProgramPath("moderate"), options);
  };
  e2e::RunResult list = limited({"list", "--dir", dir.Path()});
  EXPECT_EQ(list.exitCode, 0) << list.errors;
  EXPECT_EQ(static_cast<std::size_t>(std::count(list.output.begin(), list.output.end(), '\n')),
            lines);
  list.output.clear();
  e2e::RunResult removed = limited({"remove", "--dir", dir.Path(), "2", "--match", "x"});
  EXPECT_EQ(removed.exitCode, 1) << "the command line is checked first";
  removed = limited({"remove", "--dir", dir.Path(), "--match", "entry 1000001 "});
  EXPECT_EQ(removed.exitCode, 0) << removed.errors;
  EXPECT_EQ(removed.output, "2\tentry 1000001 " + filler + "\n");
  EXPECT_EQ(fs::file_size(dir.PathOf("pelnix.dat")), size - (14 + 50 + 2));
}

TEST(ModerateE2e, QuotesAnEntryNumberAsItWasGiven) {
  platform::TempDir dir;
  dir.Write("pelnix.set", kSettings);
  dir.Write("pelnix.dat", "one\r\n");
  e2e::RunResult r = Moderate({"remove", "--dir", dir.Path(), "99999999999999999999999"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.errors,
            "pelnix-moderate: " + dir.Path() +
                "/pelnix.dat: no entry 99999999999999999999999: the file holds 1 entry\n");
  EXPECT_EQ(dir.Read("pelnix.dat"), "one\r\n");
}

}  // namespace
