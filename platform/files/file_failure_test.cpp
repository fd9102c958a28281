// The POSIX files' report of the failure that ends a run: the path that was
// tried, made absolute, after the DOS-name rules and the case-insensitive
// lookup; the system's reason or the program's own; the program's note; the
// code that must match; and the line end in front when standard error was
// left in the middle of a line. Everything runs in a temporary directory,
// with standard error captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/posix_files.h"
#include "platform/posix/error_line.h"
#include "testing/stderr_capture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

class FileFailureReport : public ::testing::Test {
 protected:
  FileFailureReport() {
    SetProgramName("pelnix-door");
    LineStart();
  }
  ~FileFailureReport() override { SetProgramName(""); }

  // As if the last byte on standard error had ended a line.
  static void LineStart() {
    const uint8_t lineEnd = '\n';
    NoteStandardStreamOutput(kStandardError, &lineEnd, 1);
  }

  // What ReportFailure writes on standard error.
  std::string Report(uint16_t code, std::string_view note = "") {
    StderrCapture errors;
    files.ReportFailure(code, note);
    return errors.Stop();
  }

  TempDir dir;
  Files& files = PosixFiles();
};

TEST_F(FileFailureReport, RefusedOpensNameThePathTriedAndWhy) {
  dir.Write("Door/Pelnix.ctl", "x");
  dir.Write("plain.txt", "x");
  dir.MakeDirectory("Shown");
  std::string longName = "door/" + std::string(79 - dir.Prefix().size() - 5, 'q');
  struct Case {
    const char* what;
    std::string name;
    OpenMode mode;
    uint16_t code;
    std::string line;
  } const kCases[] = {
      {"missing file, directory in another case", dir.PathOf("DOOR\\PELNIX.DAT"),
       OpenMode::kReadWrite, 2,
       "pelnix-door: cannot open " + dir.PathOf("Door/PELNIX.DAT") +
           " for reading and writing: No such file or directory\n"},
      {"missing directory on the way", dir.PathOf("nodir/deeper/news.ans"), OpenMode::kCreate, 3,
       "pelnix-door: cannot create " + dir.PathOf("nodir/deeper/news.ans") +
           ": No such file or directory\n"},
      {"a file on the way", dir.PathOf("PLAIN.TXT/inside"), OpenMode::kReadOnly, 3,
       "pelnix-door: cannot open " + dir.PathOf("plain.txt/inside") +
           " for reading: Not a directory\n"},
      {"a directory", dir.PathOf("shown"), OpenMode::kCreate, 5,
       "pelnix-door: cannot create " + dir.PathOf("Shown") + ": Is a directory\n"},
      {"a name past the 79 characters that count", dir.PathOf(longName + "beyond"),
       OpenMode::kReadOnly, 2,
       "pelnix-door: cannot open " + dir.PathOf("Door/" + longName.substr(5)) +
           " for reading: No such file or directory (only the first 79 characters of the "
           "name count)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    OpenResult r = files.Open(c.name, c.mode);
    ASSERT_EQ(r.code, c.code);
    EXPECT_EQ(Report(c.code), c.line);
  }
}

TEST_F(FileFailureReport, RelativeNamesAreMadeAbsolute) {
  std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  OpenResult r = files.Open("pelnix.set", OpenMode::kReadOnly);
  std::filesystem::current_path(saved);
  ASSERT_EQ(r.code, 2);
  EXPECT_EQ(Report(2), "pelnix-door: cannot open " + dir.PathOf("pelnix.set") +
                           " for reading: No such file or directory\n");
}

TEST_F(FileFailureReport, TheNoteComesBehindInBrackets) {
  ASSERT_EQ(files.Open("\\CONFIG.RA-not-here", OpenMode::kReadWrite).code, 2);
  EXPECT_EQ(Report(2, "RA is not set"),
            "pelnix-door: cannot open /CONFIG.RA-not-here for reading and writing: No such file or "
            "directory (RA is not set)\n");
}

TEST_F(FileFailureReport, FailuresOnOpenFilesNameTheirPath) {
  std::string path = dir.Write("EXITINFO.BBS", "short");
  OpenResult r = files.Open(dir.PathOf("exitinfo.bbs"), OpenMode::kReadWrite);
  ASSERT_EQ(r.code, 0);
  files.NoteFailure(r.handle, 100, "holds 5 bytes, shorter than its 2363-byte record");
  files.Close(r.handle);
  EXPECT_EQ(Report(100), "pelnix-door: cannot read " + path +
                             ": holds 5 bytes, shorter than its 2363-byte record\n");

  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "/proc/self/mem is not readable here";
  r = files.Open("/proc/self/mem", OpenMode::kReadOnly);
  ASSERT_EQ(r.code, 0);
  uint8_t byte;
  uint16_t code = files.Read(r.handle, &byte, 1).code;
  files.Close(r.handle);
  EXPECT_EQ(Report(code), "pelnix-door: cannot read /proc/self/mem: Input/output error\n");
}

TEST_F(FileFailureReport, NothingWhenTheLastFailureHasAnotherCode) {
  ASSERT_EQ(files.Open(dir.PathOf("missing"), OpenMode::kReadOnly).code, 2);
  EXPECT_EQ(Report(100), "");
  EXPECT_EQ(Report(5), "");
}

TEST_F(FileFailureReport, StartsOnALineOfItsOwn) {
  ASSERT_EQ(files.Open(dir.PathOf("missing"), OpenMode::kReadOnly).code, 2);
  const std::string line = "pelnix-door: cannot open " + dir.PathOf("missing") +
                           " for reading: No such file or directory\n";
  // The picker's console text on standard error has no line end.
  const std::string console = "Getting Number 3 Of 9";
  StderrCapture errors;
  files.Write(kStandardError, reinterpret_cast<const uint8_t*>(console.data()), console.size());
  files.ReportFailure(2, "");
  // The report itself ended its line.
  files.ReportFailure(2, "");
  EXPECT_EQ(errors.Stop(), console + "\n" + line + line);
}

TEST_F(FileFailureReport, TheProgramsNameIsLeftOutWhenThereIsNone) {
  SetProgramName("");
  ASSERT_EQ(files.Open(dir.PathOf("missing"), OpenMode::kReadOnly).code, 2);
  EXPECT_EQ(Report(2),
            "cannot open " + dir.PathOf("missing") + " for reading: No such file or directory\n");
}

}  // namespace
}  // namespace platform
