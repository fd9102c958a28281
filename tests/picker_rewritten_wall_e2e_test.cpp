// The built picker while the sysop's tool rewrites the wall: a picker whose
// report is held up (its standard error a full pipe that nobody reads) while
// most of the entries are removed still shows a whole entry of the wall it
// counted, never the two sequences alone.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/deadline.h"
#include "testing/picker_texts.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

using std::string;

const string kHead = "\x1b[1;33;40m\x1b[5;10H";

string FileText(const string& path) {
  std::ifstream in(path, std::ios::binary);
  return string(std::istreambuf_iterator<char>(in), {});
}

// Whether some process has the pipe of that inode as its standard error and
// waits in a write (system call 1) to it.
bool SomeoneWaitsToWrite(ino_t pipe) {
  const string wanted = "pipe:[" + std::to_string(pipe) + "]";
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(proc)) {
    string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != string::npos) continue;
    char target[64] = {};
    string fd2 = "/proc/" + pid + "/fd/2";
    if (readlink(fd2.c_str(), target, sizeof target - 1) < 0 || wanted != target) continue;
    found = FileText("/proc/" + pid + "/syscall").starts_with("1 0x2 ");
    if (found) break;
  }
  closedir(proc);
  return found;
}

TEST(PickerRewrittenWall, RemovalWhileTheReportIsHeldShowsAWholeEntry) {
  if (FileText("/proc/self/syscall").empty()) GTEST_SKIP() << "/proc/PID/syscall is not readable";
  platform::TempDir dir;
  dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
  std::vector<string> entries{"keeper"};
  for (int i = 2; i <= 300; ++i) entries.push_back("spam " + std::to_string(i));
  dir.Write("pelnix.dat", Lines(entries));

  // A pipe with no room left, so the picker's first word on standard error
  // waits until the test reads.
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
  std::size_t filler = 0;
  while (write(report[1], "x", 1) == 1) ++filler;
  fcntl(report[1], F_SETFL, 0);
  struct stat pipeStat;
  ASSERT_EQ(fstat(report[0], &pipeStat), 0);

  RunResult picked;
  std::thread picker([&] {
    RunOptions options;
    options.args = {dir.Prefix()};
    options.workingDirectory = dir.Path();
    options.descriptors = {{2, report[1]}};
    picked = RunProgram(ProgramPath("picker"), options);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool waiting = false;
  while (!(waiting = SomeoneWaitsToWrite(pipeStat.st_ino)) && MsLeft(deadline) > 0) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(waiting) << "the picker never reached its report";

  RunOptions remove;
  remove.args = {"remove", "--dir", dir.Path(), "--match", "spam"};
  RunResult removed = RunProgram(ProgramPath("moderate"), remove);
  EXPECT_EQ(removed.exitCode, 0) << removed.errors;
  EXPECT_EQ(dir.Read("pelnix.dat"), Lines({"keeper"}));

  close(report[1]);
  fcntl(report[0], F_SETFL, 0);
  string said;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  close(report[0]);
  picker.join();

  EXPECT_EQ(picked.exitCode, 0) << picked.output;
  ASSERT_GE(said.size(), filler);
  said.erase(0, filler);
  unsigned long number = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "Getting Number %lu Of 300", &number), 1) << said;
  ASSERT_GE(number, 1u);
  ASSERT_LE(number, entries.size());
  const string& line = entries[number - 1];
  EXPECT_EQ(said, "Getting Number " + std::to_string(number) + " Of 300" + "10514" + line);
  EXPECT_EQ(dir.Read("news.ans"), kHead + line);
}

}  // namespace
}  // namespace e2e
