// The picker's run on the fake platform, its files on the in-memory disk:
// the draw among all entries, the announcement, the display file, and every
// way a run ends.
#include "picker/picker_main.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/io_error.h"
#include "testing/fake_platform.h"
#include "testing/picker_texts.h"
#include "testing/random_wall.h"

namespace {

using e2e::kDatMessage;
using e2e::kSetMessage;
using e2e::Lines;
using std::string;

const string kBright = "\x1b[1;33;40m";
const string kAt10x5 = "\x1b[5;10H";

// What the generator gives for a bound at a time of day, worked out here
// from the seed's bytes and the generator's constants.
uint32_t DrawAt(platform::TimeOfDay t, uint32_t bound) {
  uint32_t seed =
      uint32_t{t.second} << 24 | uint32_t{t.hundredths} << 16 | uint32_t{t.hour} << 8 | t.minute;
  seed = seed * 134775813u + 1u;
  return static_cast<uint32_t>((uint64_t{seed} * bound) >> 32);
}

class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PendingIoError = 0;
    fake.clock.SetTimeOfDay(kExampleTime);
    fake.files.standardStreamsAreDevices = false;
    platform::SetCommandLineText(kDir + "/");
    dir.MakeDirectory(kDir);
    dir.workingDirectory = kDir;
  }
  void TearDown() override {
    // The run leaves its files open, as the operating system would close them.
    for (TextFile* f : {&SettingsFile, &EntriesText, &DisplayFile}) {
      if (f->mode != FileMode::kClosed && !f->isStandardStream) {
        dir.Close(f->handle);
      }
      NameTextFile(*f, "");
    }
    PendingIoError = 0;
  }

  void Settings(const string& bytes) { dir.Put("pelnix.set", bytes); }
  void ExampleSettings() { Settings(Lines({"news.ans", "pelnix.dat", "10", "5", "14"})); }

  // Runs the picker with the console on standard error; the exit code.
  int Run() {
    fake.files.errors.clear();
    fake.files.output.clear();
    OpenConsole(platform::kStandardError);
    PendingIoError = 0;
    std::optional<int> code = platform::RunToEnd([] { PickerMain(); });
    EXPECT_TRUE(code.has_value()) << "PickerMain returned";
    return code.value_or(-1);
  }

  static constexpr platform::TimeOfDay kExampleTime{12, 34, 56, 78};
  // The picker's working directory, where the settings' names lead.
  const string kDir = "/bbs/picker";
  platform::FakePlatform fake;
  platform::MemoryFiles& dir = fake.disk;
};

TEST_F(PickerTest, ExampleWritesTheEighthOfTenLines) {
  ExampleSettings();
  std::vector<string> entries;
  for (int i = 1; i <= 10; ++i) entries.push_back("line " + std::to_string(i));
  entries[7] = "Hello";
  dir.Put("pelnix.dat", Lines(entries));

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Contents("news.ans"), kBright + kAt10x5 + "Hello");
  EXPECT_EQ(dir.Contents("news.ans").size(), 22u);
  EXPECT_EQ(fake.files.errors,
            "Getting Number 8 Of 10"
            "10514"
            "Hello");
  EXPECT_EQ(fake.files.output, "");
  EXPECT_EQ(dir.Contents("pelnix.dat"), Lines(entries));
  // The new display file took the old one's name; nothing else is left.
  EXPECT_EQ(dir.Names(),
            (std::vector<string>{kDir + "/news.ans", kDir + "/pelnix.dat", kDir + "/pelnix.set"}));
}

// While the entries are read, the board still finds the old display text
// under the display file's name; the new text takes its place at the end.
TEST(PickerReplacement, BoardSeesTheOldDisplayUntilTheNewOneIsWhole) {
  class WatchingFiles : public platform::ForwardingFiles {
   public:
    explicit WatchingFiles(platform::MemoryFiles& disk) : ForwardingFiles(disk), disk_(disk) {}
    platform::IoResult Read(platform::FileHandle h, uint8_t* buffer, std::size_t size) override {
      seen.insert(disk_.Contents("news.ans"));
      return ForwardingFiles::Read(h, buffer, size);
    }
    std::set<string> seen;

   private:
    platform::MemoryFiles& disk_;
  };
  platform::MemoryFiles disk;
  disk.readLimit = 7;  // many reads during the count
  WatchingFiles watching(disk);
  platform::FakePlatform fake(watching);
  fake.files.standardStreamsAreDevices = false;
  disk.Put("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
  disk.Put("pelnix.dat", Lines({"one", "two", "three", "four", "five"}));
  disk.Put("news.ans", "the old display");
  platform::SetCommandLineText("");
  PendingIoError = 0;
  OpenConsole(platform::kStandardError);

  EXPECT_EQ(platform::RunToEnd([] { PickerMain(); }), 0);
  EXPECT_EQ(watching.seen, std::set<string>{"the old display"});
  EXPECT_TRUE(disk.Contents("news.ans").starts_with(kBright + kAt10x5))
      << disk.Contents("news.ans");
  EXPECT_EQ(disk.Names().size(), 3u);
  PendingIoError = 0;
}

// The sysop's tool puts a new wall in place of the old one while the picker
// runs. The name "pelnix.dat" leads to the file of the wall's present
// version; the first reading to the end of a version's open file (the end
// of its count) puts the next version in its place, or, for an empty one,
// takes the name away.
class RewritingFiles : public platform::ForwardingFiles {
 public:
  RewritingFiles(platform::MemoryFiles& disk, std::vector<string> versions)
      : ForwardingFiles(disk), disk_(disk), versions_(std::move(versions)) {
    for (std::size_t i = 0; i < versions_.size(); ++i) disk_.Put(Key(i), versions_[i]);
  }
  platform::OpenResult Open(std::string_view name, platform::OpenMode mode) override {
    if (name != "pelnix.dat") return ForwardingFiles::Open(name, mode);
    platform::OpenResult r = ForwardingFiles::Open(Key(current_), mode);
    if (r.code == 0) versionOf_[r.handle] = current_;
    return r;
  }
  platform::IoResult Read(platform::FileHandle h, uint8_t* buffer, std::size_t size) override {
    platform::IoResult r = ForwardingFiles::Read(h, buffer, size);
    auto version = versionOf_.find(h);
    if (r.count == 0 && r.code == 0 && version != versionOf_.end() && version->second == current_ &&
        current_ + 1 < versions_.size()) {
      ++current_;
      if (versions_[current_].empty()) disk_.Remove(Key(current_));
    }
    return r;
  }
  platform::NameCheck CheckName(platform::FileHandle h, std::string_view name) override {
    return ForwardingFiles::CheckName(h, name == "pelnix.dat" ? Key(current_) : name);
  }

 private:
  static string Key(std::size_t version) { return "wall." + std::to_string(version); }
  platform::MemoryFiles& disk_;
  std::vector<string> versions_;
  std::size_t current_ = 0;
  std::map<platform::FileHandle, std::size_t> versionOf_;
};

// The line drawn is read from the very file that was counted, and where the
// wall was rewritten meanwhile the new one is counted and drawn from once
// more, so an entry taken off it is not shown; a wall rewritten again after
// that is not chased, and one whose name leads nowhere any more keeps the
// line read.
TEST(PickerRewrittenWall, ShowsAWholeEntryOfTheWallThatHasTheName) {
  std::vector<string> gone, kept, last;
  for (int i = 1; i <= 40; ++i) gone.push_back("removed " + std::to_string(i));
  for (int i = 1; i <= 3; ++i) kept.push_back("kept " + std::to_string(i));
  for (int i = 1; i <= 2; ++i) last.push_back("newest " + std::to_string(i));
  struct Case {
    const char* what;
    std::vector<string> versions;   // of pelnix.dat's bytes; "" takes the name away
    std::vector<string> shownFrom;  // the lines of the version whose entry is shown
  } const kCases[] = {
      {"rewritten shorter after the count", {Lines(gone), Lines(kept)}, kept},
      {"rewritten twice", {Lines(gone), Lines(kept), Lines(last)}, kept},
      {"moved away after the count", {Lines(gone), ""}, gone},
  };
  const platform::TimeOfDay time{12, 34, 56, 78};
  // The draw on the old wall lies past the new one's end.
  ASSERT_GE(DrawAt(time, 40), 3u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    platform::MemoryFiles disk;
    RewritingFiles files(disk, c.versions);
    platform::FakePlatform fake(files);
    fake.files.standardStreamsAreDevices = false;
    fake.clock.SetTimeOfDay(time);
    disk.Put("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
    platform::SetCommandLineText("");
    PendingIoError = 0;
    OpenConsole(platform::kStandardError);

    EXPECT_EQ(platform::RunToEnd([] { PickerMain(); }), 0);
    const uint32_t chosen = DrawAt(time, static_cast<uint32_t>(c.shownFrom.size()));
    EXPECT_EQ(disk.Contents("news.ans"), kBright + kAt10x5 + c.shownFrom[chosen]);
    EXPECT_EQ(fake.files.errors, "Getting Number " + std::to_string(chosen + 1) + " Of " +
                                     std::to_string(c.shownFrom.size()) + "10514" +
                                     c.shownFrom[chosen]);
    for (TextFile* f : {&EntriesText, &DisplayFile}) NameTextFile(*f, "");
    PendingIoError = 0;
  }
}

// A display name that leads to the entries file, however it is written,
// stops the run with access denied before anything is counted or written.
TEST_F(PickerTest, DisplayFileThatIsTheEntriesFileIs5) {
  struct Case {
    const char* what;
    string displayName;
    string entriesName;
  } const kCases[] = {
      {"the same name", "pelnix.dat", "pelnix.dat"},
      {"another case", "PELNIX.DAT", "pelnix.dat"},
      {"through the parent", "../picker/pelnix.dat", "pelnix.dat"},
      {"absolute with backslashes", "\\bbs\\picker\\Wall.Dat", "wall.dat"},
      {"the current directory named", "pelnix.dat", "./pelnix.dat"},
  };
  const string entries = Lines({"first", "second", "third"});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Settings(Lines({c.displayName, c.entriesName, "10", "5", "14"}));
    dir.Put(c.entriesName, entries);
    fake.files.failureReports.clear();
    EXPECT_EQ(Run(), 5);
    EXPECT_EQ(fake.files.output.rfind("Runtime error 005 at picker_main.cpp:", 0), 0u)
        << fake.files.output;
    EXPECT_EQ(fake.files.errors, "");
    EXPECT_EQ(fake.files.failureReports, std::vector<string>{"5 "});
    EXPECT_EQ(dir.Contents(c.entriesName), entries);
    dir.Remove(c.entriesName);
    // Nothing was created beside the entries file either.
    EXPECT_EQ(dir.Names(), std::vector<string>{kDir + "/pelnix.set"});
  }
}

// The count in one pass, with the chosen line read from the noted line start
// before it, draws and shows what counting and then reading from the start
// would: random walls from empty to past the 64 MiB at which the index's
// blocks begin to double, some with an end marker, read in pieces of random
// sizes.
TEST_F(PickerTest, DrawsWhatThePlainTwoPassReadingDraws) {
  ExampleSettings();
  std::mt19937 random(20261223);
  struct Case {
    std::size_t size;
    int draws;
  } const kCases[] = {{0, 2},       {1, 2},       {300, 4},     {70000, 6},
                      {300000, 10}, {2000000, 6}, {70000000, 2}};
  for (const Case& c : kCases) {
    string bytes;
    if (c.size < 10000000) {
      bytes = e2e::RandomWall(random, c.size);
    } else {
      const string piece = e2e::RandomWall(random, 1 << 20);
      while (bytes.size() < c.size) bytes += piece;
    }
    if (random() % 3 == 0) bytes.insert(random() % (bytes.size() + 1), 1, '\x1a');
    dir.Put("pelnix.dat", bytes);
    dir.readLimit = random() % 2 == 0 ? 0 : 1 + random() % 100000;
    TextFile plain;
    NameTextFile(plain, ShortText(std::string_view(kDir + "/pelnix.dat")));
    OpenForReading(plain);
    uint32_t count = 0;
    for (; !AtEndOfFile(plain); ++count) ReadLine(plain);
    for (int draw = 0; draw < c.draws; ++draw) {
      platform::TimeOfDay time{uint8_t(random() % 24), uint8_t(random() % 60),
                               uint8_t(random() % 60), uint8_t(random() % 100)};
      SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(count) + " lines, reads " +
                   std::to_string(dir.readLimit) + ", draw " + std::to_string(draw));
      fake.clock.SetTimeOfDay(time);
      const uint32_t chosen = DrawAt(time, count);
      OpenForReading(plain);
      for (uint32_t i = 0; i < chosen; ++i) ReadLine(plain);
      const string line(count == 0 ? "" : ReadLine(plain).View());

      ASSERT_EQ(Run(), 0);
      string number = count == 0 ? "0" : std::to_string(chosen + 1);
      EXPECT_EQ(fake.files.errors,
                "Getting Number " + number + " Of " + std::to_string(count) + "10514" + line);
      EXPECT_EQ(dir.Contents("news.ans"), kBright + kAt10x5 + line);
    }
    ASSERT_EQ(PendingIoError, 0);
    CloseTextFile(plain);
  }
}

TEST_F(PickerTest, AnnouncesTheWrittenLineCountedFromOne) {
  ExampleSettings();
  struct Case {
    int entries;
    platform::TimeOfDay time;
  } const kCases[] = {
      {0, kExampleTime}, {1, kExampleTime},     {2, kExampleTime},     {3, {0, 0, 0, 0}},
      {2, {1, 2, 3, 4}}, {7, {23, 59, 59, 99}}, {65536, kExampleTime}, {70000, {8, 9, 10, 11}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.entries);
    std::vector<string> entries;
    for (int i = 0; i < c.entries; ++i) entries.push_back(string("e").append(std::to_string(i)));
    dir.Put("pelnix.dat", Lines(entries));
    fake.clock.SetTimeOfDay(c.time);

    EXPECT_EQ(Run(), 0);
    uint32_t chosen = DrawAt(c.time, static_cast<uint32_t>(c.entries));
    string line = c.entries == 0 ? "" : entries[chosen];
    string number = c.entries == 0 ? "0" : std::to_string(chosen + 1);
    EXPECT_EQ(fake.files.errors,
              "Getting Number " + number + " Of " + std::to_string(c.entries) + "10514" + line);
    EXPECT_EQ(dir.Contents("news.ans"), kBright + kAt10x5 + line);
  }
}

// The count and the draw are not 16-bit: around 65,536 lines every line is
// counted and the last one can be drawn. At this time of day each of the
// three walls draws its last line.
TEST_F(PickerTest, WallsAround65536LinesAreCountedWhole) {
  ExampleSettings();
  struct Case {
    int entries;
    string announced;
  } const kCases[] = {
      {65535, "Getting Number 65535 Of 65535"},
      {65536, "Getting Number 65536 Of 65536"},
      {65537, "Getting Number 65537 Of 65537"},
  };
  fake.clock.SetTimeOfDay({0, 16, 42, 75});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.entries);
    std::vector<string> entries;
    // Appended to a string rather than a literal plus a temporary, which
    // GCC 12 for ARM warns of, wrongly, as an overlapping copy.
    for (int i = 1; i <= c.entries; ++i) entries.push_back(string("e").append(std::to_string(i)));
    dir.Put("pelnix.dat", Lines(entries));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake.files.errors, c.announced + "10514" + entries.back());
    EXPECT_EQ(dir.Contents("news.ans"), kBright + kAt10x5 + entries.back());
  }
}

// Over many times of day every line is drawn, the first and the only one
// included.
TEST_F(PickerTest, EveryEntryCanBeDrawn) {
  ExampleSettings();
  for (int count : {1, 2, 3, 5}) {
    SCOPED_TRACE(count);
    std::vector<string> entries;
    for (int i = 0; i < count; ++i) entries.push_back("entry " + std::to_string(i));
    dir.Put("pelnix.dat", Lines(entries));
    std::set<string> drawn;
    for (uint8_t hundredths = 0; hundredths < 100; hundredths += 3) {
      fake.clock.SetTimeOfDay({10, 0, 0, hundredths});
      ASSERT_EQ(Run(), 0);
      drawn.insert(dir.Contents("news.ans").substr(kBright.size() + kAt10x5.size()));
    }
    EXPECT_EQ(drawn, std::set<string>(entries.begin(), entries.end()));
  }
}

TEST_F(PickerTest, SameTimeSameLine) {
  ExampleSettings();
  dir.Put("pelnix.dat", Lines({"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(Run(), 0);
  string first = dir.Contents("news.ans");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Contents("news.ans"), first);
}

TEST_F(PickerTest, SettingsLinesAsNumbers) {
  struct Case {
    const char* what;
    string settings;
    string sequences;
    string echo;
  } const kCases[] = {
      {"zero place", Lines({"news.ans", "pelnix.dat", "0", "0", "7"}), "\x1b[0;37;40m\x1b[0;0H",
       "007"},
      {"leading blank", Lines({"news.ans", "pelnix.dat", " 12", " 3", "8"}),
       "\x1b[1;30;40m\x1b[3;12H", "1238"},
      {"trailing blank", Lines({"news.ans", "pelnix.dat", "12 ", "3", "1"}),
       "\x1b[0;34;40m\x1b[3;0H", "031"},
      {"low byte", Lines({"news.ans", "pelnix.dat", "300", "-1", "$0F"}),
       "\x1b[1;37;40m\x1b[255;44H", "4425515"},
      {"not numbers", Lines({"news.ans", "pelnix.dat", "ten", "\t5", "x"}),
       "\x1b[0;30;40m\x1b[0;0H", "000"},
      {"foreground past 15", Lines({"news.ans", "pelnix.dat", "1", "2", "30"}),
       "\x1b[1;33;40m\x1b[2;1H", "1230"},
      {"three lines", Lines({"news.ans", "pelnix.dat", "9"}), "\x1b[0;30;40m\x1b[0;9H", "900"},
      {"no line end", "news.ans\r\npelnix.dat\r\n4\r\n6\r\n2", "\x1b[0;32;40m\x1b[6;4H", "462"},
      {"LF line ends", "news.ans\npelnix.dat\n10\n5\n14\n", "\x1b[1;33;40m\x1b[5;10H", "10514"},
      {"lines after the fifth", Lines({"news.ans", "pelnix.dat", "1", "1", "1", "junk", "more"}),
       "\x1b[0;34;40m\x1b[1;1H", "111"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Settings(c.settings);
    dir.Put("pelnix.dat", "only\r\n");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(dir.Contents("news.ans"), c.sequences + "only");
    EXPECT_EQ(fake.files.errors, "Getting Number 1 Of 1" + c.echo + "only");
  }
}

TEST_F(PickerTest, MissingOrUnreadableFilesGetTheirMessage) {
  struct Case {
    const char* what;
    bool settings;
    bool entries;
    string failName;  // an open of this name is refused with 5
    string message;
  } const kCases[] = {
      {"no settings", false, true, "", kSetMessage},
      {"settings refused", true, true, "pelnix.set", kSetMessage},
      {"no entries", true, false, "", kDatMessage},
      {"entries refused", true, true, "pelnix.dat", kDatMessage},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.Remove("pelnix.set");
    dir.Remove("pelnix.dat");
    if (c.settings) Settings(Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
    if (c.entries) dir.Put("pelnix.dat", "one\r\n");
    dir.Put("news.ans", "previous display");
    fake.files.faults.clear();
    if (!c.failName.empty())
      fake.files.faults.push_back({platform::FileCall::kOpen, c.failName, 0, 5});

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fake.files.errors, c.message);
    EXPECT_EQ(fake.files.output, "");
    EXPECT_EQ(dir.Contents("news.ans"), "previous display");
  }
}

TEST_F(PickerTest, EntriesMessageNamesPelnixDatWhateverTheName) {
  Settings(Lines({"news.ans", "other.txt", "1", "1", "1"}));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake.files.errors, kDatMessage);
}

TEST_F(PickerTest, DisplayFileThatCannotBeCreatedEndsTheRun) {
  struct Case {
    const char* what;
    string displayName;
    int code;
  } const kCases[] = {
      {"missing directory", "nodir/news.ans", 3},
      {"a directory", "sub", 5},
  };
  dir.MakeDirectory("sub");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Settings(Lines({c.displayName, "pelnix.dat", "10", "5", "14"}));
    dir.Put("pelnix.dat", "one\r\n");
    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(fake.files.errors, "");
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", c.code);
    EXPECT_EQ(
        fake.files.output.rfind(string("Runtime error ") + digits + " at picker_main.cpp:", 0), 0u)
        << fake.files.output;
  }
}

TEST_F(PickerTest, ReadFailuresEndTheRunWithTheirCode) {
  struct Case {
    const char* name;
    std::size_t allowed;
    string console;
  } const kCases[] = {
      {"pelnix.set", 0, ""},
      {"pelnix.set", 12, ""},
      {"pelnix.dat", 3, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(string(c.name) + " after " + std::to_string(c.allowed));
    fake.files.faults = {{platform::FileCall::kRead, c.name, c.allowed, 162}};
    ExampleSettings();
    dir.Put("pelnix.dat", Lines({"one", "two", "three"}));
    dir.Put("news.ans", "previous");
    EXPECT_EQ(Run(), 162);
    EXPECT_EQ(fake.files.errors, c.console);
    EXPECT_EQ(fake.files.output.rfind("Runtime error 162 at picker_main.cpp:", 0), 0u);
    // Also a stop in the count leaves the old display text whole.
    EXPECT_EQ(dir.Contents("news.ans"), "previous");
  }
}

TEST_F(PickerTest, FullDiskEndsTheRunWith101) {
  struct Case {
    const char* what;
    string entry;
    string console;  // the console text before the stop
  } const kCases[] = {
      {"at the close", "short",
       "Getting Number 1 Of 1"
       "10514"
       "short"},
      {"at the write", string(200, 'L'), "Getting Number 1 Of 1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ExampleSettings();
    dir.Put("pelnix.dat", c.entry + "\r\n");
    dir.Put("news.ans", "the old display");
    fake.files.faults = {{platform::FileCall::kWrite, "", 5, 101}};
    EXPECT_EQ(Run(), 101);
    EXPECT_EQ(fake.files.errors, c.console);
    EXPECT_EQ(fake.files.output.rfind("Runtime error 101 at picker_main.cpp:", 0), 0u);
    // The new text that did not fit never takes the old one's place.
    EXPECT_EQ(dir.Contents("news.ans"), "the old display");
  }
}

TEST_F(PickerTest, EntriesAsTextLinesRead) {
  struct Case {
    const char* what;
    string bytes;
    int count;
    string written;  // what follows the sequences
  } const kCases[] = {
      {"end marker after three", Lines({"a", "b", "c"}) + "\x1a" + Lines({"behind", "marker"}), 3,
       ""},
      {"LF line ends", "one\ntwo\nthree\n", 1, "one\ntwo\nthree\n"},
      {"no final line end", "x\r\ny", 2, ""},
      {"300 characters", string(300, 'w') + "\r\n", 1, string(255, 'w')},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ExampleSettings();
    dir.Put("pelnix.dat", c.bytes);
    EXPECT_EQ(Run(), 0);
    string display = dir.Contents("news.ans");
    EXPECT_NE(fake.files.errors.find(" Of " + std::to_string(c.count) + "10514"), string::npos)
        << fake.files.errors;
    if (!c.written.empty()) {
      EXPECT_EQ(display, kBright + kAt10x5 + c.written);
    }
    EXPECT_EQ(display.find("behind"), string::npos);
    EXPECT_LE(display.size(), 275u);
  }
}

TEST_F(PickerTest, EmptyDisplayNameWritesToStandardOutput) {
  Settings(Lines({"", "pelnix.dat", "10", "5", "14"}));
  dir.Put("pelnix.dat", "only\r\n");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fake.files.output, kBright + kAt10x5 + "only");
  EXPECT_EQ(fake.files.errors,
            "Getting Number 1 Of 1"
            "10514"
            "only");
}

// The standard input cannot start again: the second reading goes on at its
// end, so the chosen line reads as empty.
TEST_F(PickerTest, EmptyEntriesNameReadsTheStandardInput) {
  Settings(Lines({"news.ans", "", "10", "5", "14"}));
  fake.files.input = Lines({"first", "second", "third"});
  EXPECT_EQ(Run(), 0);
  uint32_t chosen = DrawAt(kExampleTime, 3);
  EXPECT_EQ(fake.files.errors, "Getting Number " + std::to_string(chosen + 1) + " Of 3" + "10514");
  EXPECT_EQ(dir.Contents("news.ans"), kBright + kAt10x5);
}

TEST_F(PickerTest, SettingsNameIsTheParameterFollowedDirectly) {
  dir.MakeDirectory("bbs");
  dir.Put("bbspelnix.set", Lines({"shown.ans", "pelnix.dat", "1", "1", "1"}));
  dir.Put("pelnix.dat", "entry\r\n");
  platform::SetCommandLineText(kDir + "/bbs ignored");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Contents("shown.ans"), "\x1b[0;34;40m\x1b[1;1Hentry");
}

TEST_F(PickerTest, WithoutParameterTheSettingsAreInTheWorkingDirectory) {
  ExampleSettings();
  dir.Put("pelnix.dat", "here\r\n");
  platform::SetCommandLineText("");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(dir.Contents("news.ans"), kBright + kAt10x5 + "here");
}

}  // namespace
