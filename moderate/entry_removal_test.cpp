// Tests of the choice of entries and the bytes left without them, read a
// piece at a time from real files: a table of entries files (CR LF, lone
// CR, a lone LF inside a line, an end marker with bytes behind it, a line
// past the 255 cut, a line end and a sought text across two of the 64 KiB
// pieces, a line longer than a piece) and removals by number and by text,
// against the exact bytes left, and the refusals with the numbers as given.
#include "moderate/entry_removal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/posix_files.h"
#include "testing/temp_dir.h"

namespace moderate {

namespace {

using std::string;

class EntryRemovalTest : public ::testing::Test {
 protected:
  // The choice by those numbers, or by the text when it is given.
  static EntryChoice Choice(const std::vector<string>& numbers, const char* text) {
    ModerateOptions options;
    for (const string& n : numbers) {
      // std::stoull throws on a value past 64 bits, so the length is tested first: 19 digits reach
      // at most 9999999999999999999, which fits. Anything longer becomes UINT64_MAX. The digits
      // are kept beside the value because messages quote them as given: "007" is 7 but is reported
      // as 007.
      options.numbers.push_back({n.size() > 19 ? UINT64_MAX : std::stoull(n), n});
    }
    if (text != nullptr) options.match = text;
    return EntryChoice::Of(options);
  }
  // Each call makes a new open file with its own position, so two descriptors on one name do not
  // move each other. The mode 0600 counts only when O_CREAT is among the flags.
  int Open(const string& name, int flags = O_RDONLY) {
    int fd = open(dir_.PathOf(name).c_str(), flags | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  ~EntryRemovalTest() override {
    for (int fd : fds_) close(fd);
  }

  platform::TempDir dir_;
  platform::Files& files_ = platform::PosixFiles();
  std::vector<int> fds_;
};

TEST_F(EntryRemovalTest, LeavesEveryOtherByteAsItWas) {
  struct Case {
    const char* what;
    string bytes;
    std::vector<string> numbers;  // empty: by the text
    const char* match;
    // Counts entries, not the numbers given: "2" and "02" both mean entry 2 and take one.
    uint64_t taken;
    string left;
  };
  // TAIL stands at characters 256 to 259, wholly outside the 255 that StreamedEntry::head keeps,
  // so a search of the head alone would miss it.
  const string longLine = string(255, 'x') + "TAIL" + string(41, 'x');  // 300 characters
  // As long as EntryStream's buffer. With one byte less before it, a CR is byte 65535, the last of
  // a full piece, and its LF opens the next. With two less, "SP" ends one piece and "AM" begins
  // the next, so the match needs the bytes carried over.
  const string piece(65536, 'p');
  const Case kCases[] = {
      {"CR LF, a middle entry", "one\r\ntwo\r\nthree\r\n", {"2"}, nullptr, 1, "one\r\nthree\r\n"},
      {"CR LF, first and last", "one\r\ntwo\r\nthree\r\n", {"3", "1"}, nullptr, 2, "two\r\n"},
      {"every entry", "one\r\ntwo\r\n", {"1", "2"}, nullptr, 2, ""},
      {"a number given twice", "one\r\ntwo\r\n", {"2", "02"}, nullptr, 1, "one\r\n"},
      {"lone CR ends an entry", "a\rb\r\nc", {"1"}, nullptr, 1, "b\r\nc"},
      {"a last entry without its line end", "a\rb\r\nc", {"3"}, nullptr, 1, "a\rb\r\n"},
      {"a lone LF is inside the entry", "a\nb\r\nc\r\n", {"1"}, nullptr, 1, "c\r\n"},
      {"end marker with bytes behind it",
       "a\r\nb\r\n\x1a tail\r\nmore",
       {"2"},
       nullptr,
       1,
       "a\r\n\x1a tail\r\nmore"},
      {"all entries before the end marker",
       "a\r\nb\r\n\x1a tail",
       {"1", "2"},
       nullptr,
       2,
       "\x1a tail"},
      {"end marker inside the last entry", "a\r\nbc\x1a junk", {"2"}, nullptr, 1, "a\r\n\x1a junk"},
      {"a 300-character line goes whole", longLine + "\r\nnext\r\n", {"1"}, nullptr, 1, "next\r\n"},
      {"text behind the 255 cut matches", "ok\r\n" + longLine + "\r\n", {}, "TAIL", 1, "ok\r\n"},
      {"case counts", "Spam\r\nspam\r\nok\r\n", {}, "spam", 1, "Spam\r\nok\r\n"},
      {"every entry that holds it", "spam 1\r\nok\r\nmore spam\r\n", {}, "spam", 2, "ok\r\n"},
      {"bytes as stored", "caf\x82\r\ncafe\r\n", {}, "\x82", 1, "cafe\r\n"},
      {"CR at a piece's end, LF in the next",
       piece.substr(1) + "\r\nb\r\nc\r\n",
       {"2"},
       nullptr,
       1,
       piece.substr(1) + "\r\nc\r\n"},
      {"a text across two pieces", piece.substr(2) + "SPAM\r\nok\r\n", {}, "SPAM", 1, "ok\r\n"},
      {"a line longer than three pieces",
       "a\r\n" + piece + piece + piece + "\r\nz",
       {"2"},
       nullptr,
       1,
       "a\r\nz"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir_.Write("in.dat", c.bytes);
    const EntryChoice choice = Choice(c.numbers, c.match);
    EntryCount count;
    // This descriptor is used up here, as the check reads to the end of the file; the copy gets
    // others.
    Failure f = CheckChoice(files_, Open("in.dat"), choice, count);
    ASSERT_FALSE(f.Failed()) << f.message;
    EXPECT_EQ(count.taken, c.taken);
    EXPECT_EQ(count.size, c.bytes.size());
    // Without a marker find gives npos, the largest size_t, and the minimum is then the file's
    // size. For "a\r\nb\r\n\x1a tail" the stop is 6 and the size 12.
    EXPECT_EQ(count.stop, std::min(c.bytes.find('\x1a'), c.bytes.size()));
    // Every row writes the same out.dat, so O_TRUNC is needed: a shorter result would otherwise
    // keep the tail of the row before.
    f = CopyWithout(files_, Open("in.dat"), Open("in.dat"),
                    Open("out.dat", O_RDWR | O_CREAT | O_TRUNC), choice);
    ASSERT_FALSE(f.Failed()) << f.message;
    EXPECT_EQ(dir_.Read("out.dat"), c.left);
  }
}

TEST_F(EntryRemovalTest, RefusesNumbersAndTextsTheEntriesDoNotHave) {
  struct Case {
    const char* what;
    string bytes;
    std::vector<string> numbers;
    const char* match;
    ExitCode code;
    const char* message;
  };
  // Only the missing numbers are named, in ascending order: 1, 9, 3 against two entries gives "3,
  // 9". The literal with "b" behind the marker is split because \x1ab would be read as one hex
  // escape. The text across a line end finds nothing, since each entry is searched by itself and
  // without its line end.
  const Case kCases[] = {
      {"number 0",
       "a\r\nb\r\n",
       {"0"},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 0: the file holds 2 entries"},
      {"one past the last",
       "a\r\nb\r\n",
       {"1", "9", "3"},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 3, 9: the file holds 2 entries"},
      {"a number too big for 64 bits, as given",
       "a\r\n",
       {"99999999999999999999999"},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 99999999999999999999999: the file holds 1 entry"},
      {"leading zeros as given",
       "a\r\n",
       {"007"},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 007: the file holds 1 entry"},
      {"an entry behind the end marker",
       "a\r\n\x1a"
       "b\r\n",
       {"2"},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 2: the file holds 1 entry"},
      {"an empty file",
       "",
       {"1"},
       nullptr,
       ExitCode::kOutOfRange,
       "no entry 1: the file holds no entries"},
      {"no entry holds the text",
       "a\r\nb\r\n",
       {},
       "c",
       ExitCode::kNoMatch,
       "no entry holds that text: the file holds 2 entries"},
      {"text behind the end marker",
       "a\r\n\x1aspam\r\n",
       {},
       "spam",
       ExitCode::kNoMatch,
       "no entry holds that text: the file holds 1 entry"},
      {"a text across a line end",
       "ab\r\ncd\r\n",
       {},
       "b\r\nc",
       ExitCode::kNoMatch,
       "no entry holds that text: the file holds 2 entries"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir_.Write("in.dat", c.bytes);
    EntryCount count;
    Failure f = CheckChoice(files_, Open("in.dat"), Choice(c.numbers, c.match), count);
    EXPECT_EQ(f.code, c.code);
    // Compared whole, so the wording for no entries, one entry and several is held too.
    EXPECT_EQ(f.message, c.message);
  }
}

}  // namespace

}  // namespace moderate
