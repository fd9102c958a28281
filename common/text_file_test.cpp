// Text files over the fake platform's in-memory disk and over the captured
// standard streams: lines, bytes and the end of the file, the end marker,
// the 128-byte write rules, and the pending-failure rules of every
// operation. The end-marker cut of an append is the entries file's.
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/io_error.h"
#include "platform/posix/console_output.h"
#include "testing/fake_platform.h"
#include "testing/fresh_records.h"

namespace {

using std::string;

// Puts known bytes on an in-memory disk or standard stream, runs the text-file operations over
// them and compares the lines, counts, offsets and failure codes that come back. Most tests go
// through one fixture: OpenWith stores, names and opens a file, and Lines reads it as a caller
// would. PendingIoError is shared by every operation, so a test that provokes a failure takes or
// clears the code before it expects reads or writes to work again. Faults and read limits are set
// on the fake before the read or write they are meant to hit.
ShortText T(const string& s) { return ShortText(std::string_view(s)); }

class TextFileTest : public records_test::FreshRecords, public ::testing::Test {
 protected:
  TextFileTest() {
    dir.MakeDirectory(kDir);
    dir.workingDirectory = kDir;
  }

  // Opens a file holding these bytes for reading.
  void OpenWith(const string& bytes) {
    dir.Put("f.txt", bytes);
    NameTextFile(file, T(kDir + "f.txt"));
    OpenForReading(file);
    // A failed ASSERT here returns from OpenWith only; the test that called it runs on. A test
    // that sets a pending code on purpose must therefore do so after this call.
    ASSERT_EQ(PendingIoError, 0);
  }
  // Reads lines while AtEndOfFile says there are more.
  std::vector<string> Lines() {
    // The cap of 1000 lines ends the loop should AtEndOfFile never turn true, so such a fault
    // shows as a wrong list instead of a hang. A read failure ends the loop as well, because
    // AtEndOfFile is true while a code is pending.
    std::vector<string> lines;
    while (!AtEndOfFile(file) && lines.size() < 1000) lines.emplace_back(ReadLine(file).View());
    return lines;
  }

  // The files' directory, where Put and Contents take their names.
  const string kDir = "/text/";
  platform::FakePlatform fake;
  // A reference into `fake`, so `fake` must stay declared above it: members are initialized in the
  // order of their declaration.
  platform::MemoryFiles& dir = fake.disk;
  TextFile file;
};

// One text and the lines it must give, shared by the disk and the standard input tests so that
// both are held to the same rules.
struct LineCase {
  const char* what;
  string bytes;
  std::vector<string> lines;
};

// Literals are broken after \x1a because a hex escape takes every hex digit that follows, and "b",
// "c" or "a" would become part of it. A text with a NUL inside needs its length given: the last
// one is 6 bytes, of which the 4 before CR LF are the line. In the long cases what lies past 255
// is dropped together with the line end: of 300 characters 45 vanish and the next line is "next",
// not the remainder.
const LineCase kLineCases[] = {
    {"no final line end", "one\r\ntwo", {"one", "two"}},
    {"empty file", "", {}},
    {"only CR LF", "\r\n", {""}},
    {"LF alone is part of the line", "a\nb\n", {"a\nb\n"}},
    {"lone CR ends a line", "a\rb\r\n", {"a", "b"}},
    {"empty lines", "\r\r\n\n", {"", "", "\n"}},
    {"LF CR", "a\n\rb", {"a\n", "b"}},
    {"end marker after a line",
     "a\r\n\x1a"
     "b\r\n",
     {"a"}},
    {"end marker inside a line",
     "ab\x1a"
     "cd\r\n",
     {"ab"}},
    {"end marker first",
     "\x1a"
     "abc",
     {}},
    {"300 characters", string(300, 'x') + "\r\nnext\r\n", {string(255, 'x'), "next"}},
    {"255 characters", string(255, 'y') + "\r\nz", {string(255, 'y'), "z"}},
    {"256 characters", string(256, 'y') + "\rz", {string(255, 'y'), "z"}},
    {"long line ends at the marker",
     string(260, 'w') + "\x1a"
                        "tail",
     {string(255, 'w')}},
    {"NUL and 0xFF are bytes", string("a\0b\xff\r\n", 6), {string("a\0b\xff", 4)}},
};

TEST_F(TextFileTest, LinesOfDiskFiles) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    OpenWith(c.bytes);
    EXPECT_EQ(Lines(), c.lines);
    // Past the end every read gives "" and no failure, every time.
    EXPECT_EQ(ReadLine(file).View(), "");
    EXPECT_EQ(ReadLine(file).View(), "");
    EXPECT_TRUE(AtEndOfFile(file));
    EXPECT_EQ(PendingIoError, 0);
    CloseTextFile(file);
  }
}

TEST_F(TextFileTest, LinesOfTheStandardInput) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    fake.files.input = c.bytes;
    // Opening the standard input does not go back to its start, so the position is reset by hand
    // together with the bytes; otherwise a case would begin where the one before it stopped
    // reading.
    fake.files.inputPosition = 0;
    NameTextFile(file, "");
    OpenForReading(file);
    EXPECT_EQ(Lines(), c.lines);
    CloseTextFile(file);
    EXPECT_EQ(PendingIoError, 0);
  }
}

// A settings file reads as any text file but for the lone LF, which ends its
// line there; read in pieces of one byte too, so that a line end split across
// pieces is met.
TEST_F(TextFileTest, SettingsFilesEndLinesAtALoneLf) {
  // An LF directly after a CR belongs to that CR, and every other LF ends a line of its own. So
  // "\n\n\r\n" gives three empty lines, and "a\n\rb" has an empty line between its LF and its CR.
  // With 255 characters before an LF, the LF is the 256th byte: it must still end the line,
  // neither being cut off as overflow nor leaving an empty line behind.
  const LineCase kCases[] = {
      {"LF line ends", "news.ans\npelnix.dat\n10\n", {"news.ans", "pelnix.dat", "10"}},
      {"CR LF stays one line end", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR still ends a line", "a\rb", {"a", "b"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\n\n\r\n", {"", "", ""}},
      {"mixed", "1\n2\r\n3\r4", {"1", "2", "3", "4"}},
      {"end marker after an LF",
       "a\n\x1a"
       "b\n",
       {"a"}},
      {"300 characters then LF", string(300, 'x') + "\nnext", {string(255, 'x'), "next"}},
      {"LF just past the 255th", string(255, 'y') + "\nz", {string(255, 'y'), "z"}},
  };
  // A limit of 0 leaves reads uncut. With 1, the CR of "a\r\nb\r\n" is the last byte of its piece,
  // and whether an LF follows is known only after another read.
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}}) {
    dir.readLimit = limit;
    for (const LineCase& c : kCases) {
      SCOPED_TRACE(string(c.what) + (limit != 0 ? ", one byte a read" : ""));
      dir.Put("f.set", c.bytes);
      NameSettingsFile(file, T(kDir + "f.set"));
      OpenForReading(file);
      EXPECT_EQ(Lines(), c.lines);
      EXPECT_EQ(PendingIoError, 0);
      CloseTextFile(file);
    }
  }
  // Naming it again as a text file brings back the text-file rule.
  dir.readLimit = 0;
  NameTextFile(file, T(kDir + "f.set"));
  dir.Put("f.set", "a\nb\n");
  OpenForReading(file);
  EXPECT_EQ(Lines(), std::vector<string>{"a\nb\n"});
  CloseTextFile(file);
}

// AtEndOfFile may fetch bytes to look at but must not use them up, so asking twice before a line
// still leaves "one" whole. After "one" its CR LF is gone too, or the next line would not be
// "two".
TEST_F(TextFileTest, AtEndOfFileTakesNothing) {
  OpenWith("one\r\ntwo");
  EXPECT_FALSE(AtEndOfFile(file));
  EXPECT_FALSE(AtEndOfFile(file));
  EXPECT_EQ(ReadLine(file).View(), "one");
  EXPECT_FALSE(AtEndOfFile(file));
  EXPECT_EQ(ReadLine(file).View(), "two");
  EXPECT_TRUE(AtEndOfFile(file));
}

// The marker stops AtEndOfFile but not ReadChar, which returns it and steps over it, after which
// the bytes behind it count as text again. At the real end ReadChar gives the same 0x1A without
// moving, so the value alone does not tell a stored marker from the end of the data.
TEST_F(TextFileTest, ReadCharPassesEveryByteAndStaysAtTheEnd) {
  OpenWith(
      "a\x1a"
      "b\r\n");
  EXPECT_FALSE(AtEndOfFile(file));
  EXPECT_EQ(ReadChar(file), 'a');
  EXPECT_TRUE(AtEndOfFile(file));
  EXPECT_EQ(ReadChar(file), 0x1a);
  EXPECT_FALSE(AtEndOfFile(file));
  EXPECT_EQ(ReadChar(file), 'b');
  EXPECT_EQ(ReadChar(file), '\r');
  EXPECT_EQ(ReadChar(file), '\n');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadChar(file), 0x1a);
  EXPECT_TRUE(AtEndOfFile(file));
  EXPECT_EQ(PendingIoError, 0);
}

// ReadLine stops in front of the marker without taking it, so a second call gives "" from the same
// place. Only after ReadChar has taken it do the lines behind it come; a marker position
// remembered from before must not stop them.
TEST_F(TextFileTest, ReadLineAfterReadCharPassedTheMarker) {
  OpenWith(
      "a\x1a"
      "b\r\nc");
  EXPECT_EQ(ReadLine(file).View(), "a");
  EXPECT_EQ(ReadLine(file).View(), "");
  EXPECT_EQ(ReadChar(file), 0x1a);
  EXPECT_EQ(ReadLine(file).View(), "b");
  EXPECT_EQ(ReadLine(file).View(), "c");
}

// Disk files are read in large pieces and the standard input in 128-byte
// ones; over any bytes both must answer every read alike, and skipping
// lines must count them and leave the file where reading them leaves it.
TEST_F(TextFileTest, LargePiecesReadLikeSmallOnes) {
  // The seed is fixed so that a failing round and step can be met again by running the test again.
  std::mt19937 random(7);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a'};
  // The weights add up to 95, so a marker comes about once in 95 bytes and leaves room for several
  // lines between two of them. Of the four operations below only ReadChar gets past a marker;
  // without it both files would stay at the first one.
  std::discrete_distribution<int> pick({60, 10, 12, 12, 1});
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    string bytes;
    // At least one byte, because the insert below takes a remainder by the size of the text, which
    // must not be zero.
    std::size_t size = 1 + random() % 40000;
    for (std::size_t i = 0; i < size; ++i) bytes += alphabet[pick(random)];
    // Long lines too, so that cuts at 255 meet the piece boundaries.
    if (round % 2 == 1) bytes.insert(random() % bytes.size(), string(300 + random() % 300, 'L'));

    dir.Put("f.txt", bytes);
    TextFile disk;
    NameTextFile(disk, T(kDir + "f.txt"));
    OpenForReading(disk);
    fake.files.input = bytes;
    fake.files.inputPosition = 0;
    TextFile input;
    NameTextFile(input, "");
    OpenForReading(input);

    for (int step = 0; step < 20000; ++step) {
      int op = static_cast<int>(random() % 4);
      if (op == 3) {
        // The loop on the standard input spells out what SkipLines promises, and the disk file
        // does the same in one call. Equal counts alone would not show a wrong position; the later
        // steps, which compare lines and bytes from both files, do.
        uint32_t wanted = static_cast<uint32_t>(random() % 4);
        uint32_t read = 0;
        while (read < wanted && !AtEndOfFile(input)) {
          ReadLine(input);
          ++read;
        }
        ASSERT_EQ(SkipLines(disk, wanted), read) << step;
      } else if (op == 0) {
        ASSERT_EQ(AtEndOfFile(disk), AtEndOfFile(input)) << step;
      } else if (op == 1) {
        ASSERT_EQ(ReadLine(disk).View(), ReadLine(input).View()) << step;
      } else {
        ASSERT_EQ(ReadChar(disk), ReadChar(input)) << step;
      }
    }
    ASSERT_EQ(PendingIoError, 0);
    CloseTextFile(disk);
    CloseTextFile(input);
  }
}

TEST_F(TextFileTest, SkipLinesCountsAsReadLineWould) {
  // UINT32_MAX asks for every line there is. A skipped line counts once however long it is, so the
  // 300-character lines count as two though ReadLine would cut each to 255. An empty `next` means
  // the skip stopped at the end or in front of the marker, where ReadLine has nothing to give.
  struct Case {
    const char* what;
    string bytes;
    uint32_t count;
    uint32_t skipped;
    string next;  // ReadLine after the skip
  } const kCases[] = {
      {"all lines", "a\r\nb\r\n", UINT32_MAX, 2, ""},
      {"stops at the marker",
       "a\r\nb\r\n\x1a"
       "c\r\n",
       UINT32_MAX, 2, ""},
      {"some lines", "a\r\nb\rc\n\r\nd", 2, 2, "c\n"},
      {"none", "a\r\n", 0, 0, "a"},
      {"last line without end", "a\r\nb", UINT32_MAX, 2, ""},
      {"long lines", string(300, 'x') + "\r\n" + string(300, 'y') + "\r\nz", 2, 2, "z"},
      {"empty file", "", 5, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OpenWith(c.bytes);
    EXPECT_EQ(SkipLines(file, c.count), c.skipped);
    EXPECT_EQ(ReadLine(file).View(), c.next);
    EXPECT_EQ(PendingIoError, 0);
    CloseTextFile(file);
  }
}

// Lines dropped up to an offset, as the picker's count takes the file in
// blocks; also with reads of a few bytes, so that a CR and its LF come in
// different pieces.
TEST_F(TextFileTest, SkipLinesBeforeStopsAtTheFirstLineFromTheOffset) {
  // The offset is compared with where a line starts, not where it ends. In "aa\r\nbb\r\ncc\r\n"
  // lines start at 0, 4 and 8: offset 5 drops the lines at 0 and 4 and stops at 8, while offset 3,
  // on the LF, drops one and stops at 4. With reads of 3 bytes "ab\r" arrives alone; the next
  // piece must be looked at to see whether an LF follows, and where it is "c" instead the position
  // must still be 3.
  struct Case {
    const char* what;
    string bytes;
    std::size_t readLimit;
    uint64_t offset;
    uint32_t count;
    uint32_t skipped;
    uint64_t position;  // TextPosition afterwards
    string next;        // ReadLine afterwards
    bool settings = false;
  } const kCases[] = {
      {"a far offset", "a\r\nb\r\nc", 0, UINT64_MAX, UINT32_MAX, 3, 7, ""},
      {"inside a line", "aa\r\nbb\r\ncc\r\n", 0, 5, UINT32_MAX, 2, 8, "cc"},
      {"at a line start", "aa\r\nbb\r\ncc\r\n", 0, 4, UINT32_MAX, 1, 4, "bb"},
      {"at the LF of a line end", "aa\r\nbb\r\ncc\r\n", 0, 3, UINT32_MAX, 1, 4, "bb"},
      {"offset 0", "aa\r\nbb", 0, 0, UINT32_MAX, 0, 0, "aa"},
      {"CR and LF in two reads", "ab\r\ncd\r\n", 3, UINT64_MAX, 1, 1, 4, "cd"},
      {"CR at the end of a read, no LF", "ab\rcd\r\n", 3, UINT64_MAX, 1, 1, 3, "cd"},
      {"the count stops first", "a\rb\rc\rd\r", 0, UINT64_MAX, 2, 2, 4, "c"},
      {"the count stops first, small reads", "a\rb\rc\rd\r", 5, UINT64_MAX, 3, 3, 6, "d"},
      {"the end marker", "a\r\nb\x1a\r\nc", 0, UINT64_MAX, UINT32_MAX, 2, 4, ""},
      {"a lone LF is part of a line", "a\nb\rc", 0, UINT64_MAX, UINT32_MAX, 2, 5, ""},
      {"a long line across the offset", string(300, 'x') + "\r\ny", 0, 10, UINT32_MAX, 1, 302, "y"},
      {"a settings file's lone LF", "a\nb\nc", 0, UINT64_MAX, UINT32_MAX, 3, 5, "", true},
      {"a settings file in small reads", "a\nb\r\nc\nd", 2, 5, UINT32_MAX, 2, 5, "c", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir.readLimit = c.readLimit;
    dir.Put("f.txt", c.bytes);
    if (c.settings) {
      NameSettingsFile(file, T(kDir + "f.txt"));
    } else {
      NameTextFile(file, T(kDir + "f.txt"));
    }
    OpenForReading(file);
    EXPECT_EQ(SkipLinesBefore(file, c.offset, c.count), c.skipped);
    EXPECT_EQ(TextPosition(file), c.position);
    EXPECT_EQ(ReadLine(file).View(), c.next);
    EXPECT_EQ(PendingIoError, 0);
    CloseTextFile(file);
  }
}

// A seek to where a line starts reads on from there, as if the file had
// been read up to it; seeks follow the rules every read starts with.
TEST_F(TextFileTest, SeekTextReadsOnFromALineStart) {
  // "first" and its CR LF take 7 bytes and "second" and its own 8, so lines start at 0, 7 and 15
  // and the text ends at 20. The first seek goes forward; the second goes back after the last line
  // was read, so it must also undo having reached the end.
  OpenWith("first\r\nsecond\r\nthird");
  EXPECT_EQ(ReadLine(file).View(), "first");
  SeekText(file, 15);
  EXPECT_EQ(TextPosition(file), 15u);
  EXPECT_EQ(ReadLine(file).View(), "third");
  SeekText(file, 7);
  EXPECT_EQ(SkipLines(file, UINT32_MAX), 2u);
  EXPECT_EQ(TextPosition(file), 20u);
  EXPECT_EQ(PendingIoError, 0);

  // With a code pending the seek must not move the file: it stays at 20, which the AtEndOfFile
  // after TakeIoError proves, since at offset 0 it would be false. On a closed file the seek sets
  // 104, as the reads do.
  PendingIoError = 2;
  SeekText(file, 0);
  EXPECT_EQ(TakeIoError(), 2);
  EXPECT_TRUE(AtEndOfFile(file));
  CloseTextFile(file);
  SeekText(file, 0);
  EXPECT_EQ(TakeIoError(), 104);
}

TEST_F(TextFileTest, SkipLinesFollowsThePendingRules) {
  OpenWith("a\r\nb\r\n");
  PendingIoError = 2;
  EXPECT_EQ(SkipLines(file, UINT32_MAX), 0u);
  EXPECT_EQ(TakeIoError(), 2);
  EXPECT_EQ(ReadLine(file).View(), "a");
  CloseTextFile(file);
  EXPECT_EQ(SkipLines(file, 1), 0u);
  EXPECT_EQ(TakeIoError(), 104);

  // The 4 is the number of bytes that get through before reads fail with 162. "abc\r" arrives, and
  // the search for an LF after the CR meets the failure. The line has been taken by then, so it
  // counts as 1, and the pending code ends the skip.
  fake.files.faults = {{platform::FileCall::kRead, "", 4, 162}};
  dir.Put("f.txt", "abc\r\ndef\r\n");
  NameTextFile(file, T(kDir + "f.txt"));
  OpenForReading(file);
  EXPECT_EQ(SkipLines(file, UINT32_MAX), 1u);
  EXPECT_EQ(PendingIoError, 162);
}

TEST_F(TextFileTest, LineEndSplitAcrossPieces) {
  // With 127 bytes in front, the CR is at offset 127 and the LF at 128, on either side of a
  // 128-byte boundary; 16383 does the same at 16384. The even values put the whole CR LF behind
  // the boundary.
  struct Case {
    std::size_t before;  // bytes in front of the CR LF
  } const kCases[] = {{127}, {128}, {16383}, {16384}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.before);
    string bytes;
    // A CR at every 200th byte keeps the lines at 199 characters, below the cut at 255. If the LF
    // of the split line end were not taken with its CR, the last line would read "\nlast".
    for (std::size_t i = 0; i < c.before; ++i) bytes += (i % 200 == 199) ? '\r' : 'k';
    bytes += "\r\nlast";
    OpenWith(bytes);
    string lastLine;
    while (!AtEndOfFile(file)) lastLine = string(ReadLine(file).View());
    EXPECT_EQ(lastLine, "last");
    CloseTextFile(file);
  }
}

TEST_F(TextFileTest, ReopeningForReadingStartsAgain) {
  OpenWith("first\r\nsecond\r\n");
  EXPECT_EQ(ReadLine(file).View(), "first");
  // Opened again with neither a close nor a new name in between. What was buffered from the first
  // reading must be dropped, or the next line would be "second".
  OpenForReading(file);
  EXPECT_EQ(ReadLine(file).View(), "first");
  EXPECT_EQ(ReadLine(file).View(), "second");
}

// The standard input cannot start again: a second reading goes on after the
// 128-byte piece where the first one stopped.
TEST_F(TextFileTest, ReopeningTheStandardInputGoesOn) {
  // Three bytes of line, the marker and 124 dashes make exactly 128, one piece of the standard
  // input. Reopening discards the rest of that piece, so the dashes are never seen and "after"
  // comes first. The third opening finds no input left.
  fake.files.input = "a\r\n\x1a" + string(124, '-') + "after\r\n";
  NameTextFile(file, "");
  OpenForReading(file);
  EXPECT_EQ(Lines(), std::vector<string>{"a"});
  OpenForReading(file);
  EXPECT_EQ(Lines(), std::vector<string>{"after"});
  OpenForReading(file);
  EXPECT_TRUE(AtEndOfFile(file));
}

TEST_F(TextFileTest, NamesCountTo79CharactersAndEndAtNul) {
  const string& base = kDir;
  // The directory takes 6 of the 79 characters and 73 letters fill the rest; the 21 added below
  // bring the name to 100. If any of those counted, the open would look for a file that does not
  // exist.
  string name79 = base + string(79 - base.size(), 'n');
  dir.Put(name79.substr(base.size()), "long\r\n");
  NameTextFile(file, T(name79 + string(100 - 79, 'z')));
  OpenForReading(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(ReadLine(file).View(), "long");

  dir.Put("short", "nul\r\n");
  // The length 5 is given because the text begins with a NUL, at which a plain C string would end,
  // leaving nothing to append.
  NameTextFile(file, T(kDir + "short") + ShortText(std::string_view("\0junk", 5)));
  OpenForReading(file);
  EXPECT_EQ(PendingIoError, 0);
  EXPECT_EQ(ReadLine(file).View(), "nul");
}

TEST_F(TextFileTest, OpenFailuresLeaveTheFileClosed) {
  // A missing file gives 2 and a missing directory 3. Once that code is taken, a read sets 104,
  // which shows that the failed open did not leave the file half open.
  struct Case {
    const char* name;
    uint16_t code;
  } const kCases[] = {{"missing.txt", 2}, {"nodir/missing.txt", 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Reset();
    NameTextFile(file, T(kDir + c.name));
    OpenForReading(file);
    EXPECT_EQ(TakeIoError(), c.code);
    EXPECT_EQ(file.mode, FileMode::kClosed);
    EXPECT_EQ(ReadLine(file).View(), "");
    EXPECT_EQ(TakeIoError(), 104);
  }
}

TEST_F(TextFileTest, OperationsOnTheWrongModeSetTheirCodes) {
  // Lambdas that capture nothing convert to plain function pointers, so operations with different
  // results fit one table. The codes follow what was asked: 104 for reading a file not open for
  // reading, 105 for writing one not open for writing, 103 for closing one that is not open.
  struct Case {
    const char* what;
    FileMode mode;
    void (*operation)(TextFile&);
    uint16_t code;
  } const kCases[] = {
      {"ReadLine closed", FileMode::kClosed, [](TextFile& f) { ReadLine(f); }, 104},
      {"ReadChar closed", FileMode::kClosed, [](TextFile& f) { EXPECT_EQ(ReadChar(f), 0x1a); },
       104},
      {"AtEndOfFile closed", FileMode::kClosed, [](TextFile& f) { EXPECT_TRUE(AtEndOfFile(f)); },
       104},
      {"ReadLine writing", FileMode::kWriting, [](TextFile& f) { ReadLine(f); }, 104},
      {"WriteText closed", FileMode::kClosed, [](TextFile& f) { WriteText(f, "x"); }, 105},
      {"WriteLineEnd reading", FileMode::kReading, [](TextFile& f) { WriteLineEnd(f); }, 105},
      {"CloseTextFile closed", FileMode::kClosed, [](TextFile& f) { CloseTextFile(f); }, 103},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Reset();
    dir.Put("m.txt", "text\r\n");
    NameTextFile(file, T(kDir + "m.txt"));
    if (c.mode == FileMode::kReading) OpenForReading(file);
    if (c.mode == FileMode::kWriting) OpenForWriting(file);
    c.operation(file);
    EXPECT_EQ(PendingIoError, c.code);
    // Cleared before the close so that this case's code is not carried along.
    PendingIoError = 0;
    if (file.mode != FileMode::kClosed) CloseTextFile(file);
  }
}

TEST_F(TextFileTest, PendingFailureStopsReadsAndWrites) {
  dir.Put("out.txt", "");
  TextFile out;
  NameTextFile(out, T(kDir + "out.txt"));
  // Opened before the code is set, and OpenWith after it still needs PendingIoError to be 0.
  OpenForWriting(out);
  OpenWith("line\r\n");

  PendingIoError = 2;
  EXPECT_EQ(ReadLine(file).View(), "");
  EXPECT_EQ(ReadChar(file), 0x1a);
  EXPECT_TRUE(AtEndOfFile(file));
  WriteText(out, "lost");
  WriteLineEnd(out);
  WriteText(Console(), "lost too");
  EXPECT_EQ(PendingIoError, 2);

  // Nothing was taken or stored while the failure was pending.
  EXPECT_EQ(TakeIoError(), 2);
  EXPECT_EQ(ReadLine(file).View(), "line");
  WriteText(out, "kept");
  CloseTextFile(out);
  EXPECT_EQ(dir.Contents("out.txt"), "kept");
}

TEST_F(TextFileTest, OpeningWhilePendingReplacesOrKeepsTheCode) {
  dir.Put("there.txt", "x");
  // An open is not held back by a pending code as reads and writes are. If it succeeds the file is
  // open and the old 5 stays; if it fails its own 2 takes the place of the 5.
  PendingIoError = 5;
  NameTextFile(file, T(kDir + "there.txt"));
  OpenForReading(file);
  EXPECT_EQ(PendingIoError, 5);
  EXPECT_EQ(file.mode, FileMode::kReading);

  NameTextFile(file, T(kDir + "missing.txt"));
  OpenForReading(file);
  EXPECT_EQ(PendingIoError, 2);
}

TEST_F(TextFileTest, ReadFailureKeepsWhatWasStored) {
  // Five bytes get through and then reads fail, so ReadLine returns the part it already has
  // together with the code. A caller that ignores the code would take "abcde" for a whole line.
  fake.files.faults = {{platform::FileCall::kRead, "", 5, 162}};
  dir.Put("f.txt", "abcdefgh\r\nnext\r\n");
  NameTextFile(file, T(kDir + "f.txt"));
  OpenForReading(file);
  EXPECT_EQ(ReadLine(file).View(), "abcde");
  EXPECT_EQ(PendingIoError, 162);
}

TEST_F(TextFileTest, ReadFailureAtOnce) {
  // No byte gets through, yet OpenWith finds no failure: opening does not read ahead. Each later
  // call tries the read anew, so 154 comes back every time it has been taken; a failure must not
  // be remembered as the end of the data.
  fake.files.faults = {{platform::FileCall::kRead, "", 0, 154}};
  OpenWith("abc\r\n");
  EXPECT_TRUE(AtEndOfFile(file));
  EXPECT_EQ(TakeIoError(), 154);
  EXPECT_EQ(ReadLine(file).View(), "");
  EXPECT_EQ(TakeIoError(), 154);
  EXPECT_EQ(ReadChar(file), 0x1a);
  EXPECT_EQ(TakeIoError(), 154);
}

// The 127 bytes stay in the buffer. Of "bc" the "b" is the 128th and sends the full buffer out,
// and the "c" starts the next one. The line end joins it there, so the file stays at 128 until the
// close writes the last 3 bytes. The old content is gone from the open on.
TEST_F(TextFileTest, DiskWritesGoOutIn128BytePiecesAndAtClose) {
  dir.Put("w.txt", "old content that goes");
  NameTextFile(file, T(kDir + "w.txt"));
  OpenForWriting(file);
  EXPECT_EQ(dir.Contents("w.txt"), "");
  WriteText(file, T(string(127, 'a')));
  EXPECT_EQ(dir.Contents("w.txt"), "");
  WriteText(file, "bc");
  EXPECT_EQ(dir.Contents("w.txt"), string(127, 'a') + "b");
  WriteLineEnd(file);
  EXPECT_EQ(dir.Contents("w.txt").size(), 128u);
  CloseTextFile(file);
  EXPECT_EQ(dir.Contents("w.txt"), string(127, 'a') + "bc\r\n");
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(TextFileTest, StandardOutputByKind) {
  // A device gets its 5 bytes at the end of the write; a redirected output gets nothing until the
  // close, because 5 bytes do not fill the buffer.
  struct Case {
    bool device;
    std::size_t afterWrite;
  } const kCases[] = {{true, 5}, {false, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.device);
    fake.files.output.clear();
    fake.files.standardStreamsAreDevices = c.device;
    NameTextFile(file, "");
    OpenForWriting(file);
    WriteText(file, "hello");
    EXPECT_EQ(fake.files.output.size(), c.afterWrite);
    CloseTextFile(file);
    EXPECT_EQ(fake.files.output, "hello");
  }
}

TEST_F(TextFileTest, FullDiskSets101) {
  // The disk takes 50 bytes. The first write only fills the buffer to 127 and so cannot fail; the
  // "b" forces the write-out, of which 50 bytes reach the file before 101 is set. A full disk thus
  // shows up at a later call than the one that supplied the bytes.
  fake.files.faults = {{platform::FileCall::kWrite, "", 50, 101}};
  NameTextFile(file, T(kDir + "full.txt"));
  OpenForWriting(file);
  WriteText(file, T(string(127, 'a')));
  EXPECT_EQ(PendingIoError, 0);
  WriteText(file, "bc");
  EXPECT_EQ(PendingIoError, 101);
  EXPECT_EQ(dir.Contents("full.txt").size(), 50u);

  // Closing while the failure is pending still closes, and a failing
  // write-out at the close sets the code again.
  PendingIoError = 0;
  fake.files.faults = {{platform::FileCall::kWrite, "", 0, 101}};
  WriteText(file, "x");
  CloseTextFile(file);
  EXPECT_EQ(PendingIoError, 101);
  EXPECT_EQ(file.mode, FileMode::kClosed);
}

TEST_F(TextFileTest, CloseWritesOutWhilePending) {
  NameTextFile(file, T(kDir + "p.txt"));
  OpenForWriting(file);
  WriteText(file, "held");
  // Set after the text was stored, since a pending code would have kept WriteText from storing it.
  // The write-out succeeds, so the 3 is left as it was.
  PendingIoError = 3;
  CloseTextFile(file);
  EXPECT_EQ(PendingIoError, 3);
  EXPECT_EQ(dir.Contents("p.txt"), "held");
}

TEST_F(TextFileTest, ConsoleWritesOutEveryWrite) {
  // Not a device, so output would normally be held until 128 bytes are there; that "Getting"
  // appears at once comes from OpenConsole alone.
  fake.files.standardStreamsAreDevices = false;
  OpenConsole(platform::kStandardError);
  WriteText(Console(), "Getting");
  EXPECT_EQ(fake.files.errors, "Getting");
  WriteLineEnd(Console());
  EXPECT_EQ(fake.files.errors, "Getting\r\n");
  CloseTextFile(Console());
  EXPECT_EQ(Console().mode, FileMode::kClosed);
}

// The door's local screen is held in memory by the files below it: a byte
// written with WriteChar goes there without a write call and comes out in
// order with the texts around it; while a failure is pending it is dropped
// as WriteText drops it.
TEST_F(TextFileTest, ConsoleCharactersGoToTheHeldScreenInOrder) {
  // Kept so that the fake's files can be bound again at the end. `held` lives only in this test,
  // and the platform must not go on pointing at it. The checks in between are EXPECTs, which do
  // not return early and skip the restoring.
  platform::Files* bound = platform::ThePlatform().files;
  platform::HeldConsoleFiles held(*bound);
  platform::ThePlatform().files = &held;
  OpenConsole(platform::kStandardOutput);
  WriteChar(Console(), 'a');
  WriteText(Console(), "bc");
  WriteChar(Console(), 'd');
  EXPECT_EQ(fake.files.output, "");
  PendingIoError = 4;
  WriteChar(Console(), 'x');
  PendingIoError = 0;
  held.Flush();
  EXPECT_EQ(fake.files.output, "abcd");
  platform::ThePlatform().files = bound;
}

}  // namespace
