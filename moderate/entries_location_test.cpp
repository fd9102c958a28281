// Tests of where the tool finds the entries file: the name on pelnix.set's
// second line as the picker reads it in the door directory (ReadLine's
// line ends, the 79-character cut, either separator, a name in any case),
// --file as given, symbolic links followed to the file itself, and a clear
// refusal when a file is missing.
#include "moderate/entries_location.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/posix_files.h"
#include "testing/temp_dir.h"

namespace moderate {

namespace {

namespace fs = std::filesystem;

class EntriesLocationTest : public ::testing::Test {
 protected:
  Failure Find(ModerateOptions options, std::string& path) {
    return FindEntriesFile(platform::PosixFiles(), options, path);
  }
  ModerateOptions InDir() const {
    ModerateOptions o;
    o.dir = dir_.Path();
    return o;
  }

  platform::TempDir dir_;
  const std::string real_ = fs::canonical(dir_.Path()).string();
};

TEST_F(EntriesLocationTest, TakesTheSecondSettingsLineAsThePickerDoesInTheDoorDirectory) {
  struct Case {
    const char* what;
    std::string settings;
    const char* file;  // the entries file made in the directory
  };
  const std::string longName = std::string(70, 'n') + ".dat";  // 74 characters
  const Case kCases[] = {
      {"CR LF lines", "news.ans\r\npelnix.dat\r\n10\r\n5\r\n14\r\n", "pelnix.dat"},
      {"lone CR lines, no final line end", "news.ans\rwall.dat", "wall.dat"},
      {"a name in another case", "news.ans\r\nPELNIX.DAT\r\n", "pelnix.dat"},
      {"a backslash separates", "news.ans\r\ndata\\wall.dat\r\n", "data/wall.dat"},
      {"only the first 79 characters count", "x\r\ndata/" + longName + "EXTRA\r\n", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.file != nullptr ? c.file : "data/" + longName;
    dir_.Write(file, "an entry\r\n");
    dir_.Write("pelnix.set", c.settings);
    std::string path;
    Failure f = Find(InDir(), path);
    ASSERT_FALSE(f.Failed()) << f.message;
    EXPECT_EQ(path, real_ + "/" + file);
  }
}

TEST_F(EntriesLocationTest, FollowsSymbolicLinksToTheFileItself) {
  dir_.Write("store/real.dat", "an entry\r\n");
  fs::create_symlink("store/real.dat", dir_.PathOf("pelnix.dat"));
  dir_.Write("pelnix.set", "news.ans\r\npelnix.dat\r\n");
  std::string path;
  ASSERT_FALSE(Find(InDir(), path).Failed());
  EXPECT_EQ(path, real_ + "/store/real.dat");

  ModerateOptions o;
  o.file = dir_.PathOf("pelnix.dat");
  ASSERT_FALSE(Find(o, path).Failed());
  EXPECT_EQ(path, real_ + "/store/real.dat");
}

TEST_F(EntriesLocationTest, NamesWhatIsMissing) {
  struct Case {
    const char* what;
    const char* settings;  // nullptr: no pelnix.set
    ExitCode code;
    std::string message;
  };
  const std::string d = dir_.Path();
  dir_.MakeDirectory("adir");
  const Case kCases[] = {
      {"no pelnix.set", nullptr, ExitCode::kNotFound, d + "/pelnix.set: does not exist"},
      {"no entries file", "news.ans\r\npelnix.dat\r\n", ExitCode::kNotFound,
       d + "/pelnix.dat: does not exist"},
      {"a missing directory on the way", "news.ans\r\nno/pelnix.dat\r\n", ExitCode::kNotFound,
       d + "/no/pelnix.dat: does not exist"},
      {"no second line", "news.ans\r\n", ExitCode::kNotFound,
       d + "/pelnix.set: its second line names no entries file (the picker would read its "
           "standard input)"},
      {"a directory", "news.ans\r\nadir\r\n", ExitCode::kFileFailure,
       real_ + "/adir: not a regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    dir_.Remove("pelnix.set");
    if (c.settings != nullptr) dir_.Write("pelnix.set", c.settings);
    std::string path;
    Failure f = Find(InDir(), path);
    EXPECT_EQ(f.code, c.code);
    EXPECT_EQ(f.message, c.message);
  }
}

}  // namespace

}  // namespace moderate
