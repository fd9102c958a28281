// The built programs and a symbolic link that another user planted in a
// directory anyone may write, leading to a file of the running user
// elsewhere (a stand-in for /etc/passwd): the picker's display file, the
// door's entries file and the tool's removal each refuse the link, say which
// link and whose it is, and leave the file it leads to as it was. A link the
// running user made there still works. Planting needs lchown, so these run
// as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/door_session.h"
#include "testing/fault_fixture.h"
#include "testing/picker_texts.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::string;

constexpr uid_t kPlanter = 4321;
const string kVictim = "root:x:0:0:root:/root:/bin/sh\n";

// Makes NAME in the directory a link to the victim, of kPlanter where it is
// planted, and opens the directory to everyone.
void Plant(const platform::TempDir& dir, const string& name, const string& victim, bool planted) {
  fs::create_symlink(victim, dir.PathOf(name));
  if (planted) {
    ASSERT_EQ(lchown(dir.PathOf(name).c_str(), kPlanter, kPlanter), 0);
  }
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
}

string Refusal(const string& program, const string& doing, const platform::TempDir& dir,
               const string& name) {
  return program + ": " + doing + " " + dir.PathOf(name) + ": the symbolic link " +
         dir.PathOf(name) + " of user " + std::to_string(kPlanter) +
         " lies in a directory that others may write, and is not followed\n";
}

class PlantedLinkRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link another owner";
    victim.Write("passwd", kVictim);
  }
  platform::TempDir victim;
};

TEST_F(PlantedLinkRun, PickerRefusesAPlantedDisplayLink) {
  for (bool planted : {true, false}) {
    SCOPED_TRACE(planted ? "planted" : "the running user's own link");
    platform::TempDir dir;
    victim.Write("passwd", kVictim);
    dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
    dir.Write("pelnix.dat", Lines({"only"}));
    Plant(dir, "news.ans", victim.PathOf("passwd"), planted);
    RunOptions options;
    options.args = {dir.Prefix()};
    options.workingDirectory = dir.Path();
    RunResult r = RunProgram(ProgramPath("picker"), options);
    if (planted) {
      EXPECT_EQ(r.exitCode, 5);
      EXPECT_TRUE(IsReport(r.output, "005", "picker_main.cpp")) << r.output;
      EXPECT_EQ(r.errors, Refusal("pelnix-picker", "cannot create", dir, "news.ans"));
      EXPECT_EQ(victim.Read("passwd"), kVictim);
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
      EXPECT_EQ(victim.Read("passwd"), "\x1b[1;33;40m\x1b[5;10Honly");
      EXPECT_TRUE(fs::is_symlink(dir.PathOf("news.ans")));
    }
  }
}

TEST_F(PlantedLinkRun, DoorRefusesAPlantedEntriesLink) {
  DoorDirectory dir;
  FillDoorFiles(dir, "screen\r\n", "");
  dir.Remove("pelnix.dat");
  Plant(dir, "pelnix.dat", victim.PathOf("passwd"), true);
  DoorSession door(dir);
  EXPECT_EQ(door.Wait(), 5);
  EXPECT_NE(door.Local().find("Runtime error 005"), string::npos) << door.Local();
  EXPECT_EQ(victim.Read("passwd"), kVictim);
}

TEST_F(PlantedLinkRun, ModerateRefusesToRemoveThroughAPlantedLink) {
  for (bool planted : {true, false}) {
    SCOPED_TRACE(planted ? "planted" : "the running user's own link");
    platform::TempDir dir;
    victim.Write("passwd", kVictim);
    dir.Write("pelnix.set", Lines({"news.ans", "pelnix.dat", "10", "5", "14"}));
    Plant(dir, "pelnix.dat", victim.PathOf("passwd"), planted);
    RunOptions options;
    options.args = {"remove", "--dir", dir.Path(), "1"};
    RunResult r = RunProgram(ProgramPath("moderate"), options);
    if (planted) {
      EXPECT_EQ(r.exitCode, 8);
      EXPECT_EQ(r.errors, "pelnix-moderate: " + dir.PathOf("pelnix.dat") + ": the symbolic link " +
                              dir.PathOf("pelnix.dat") + " of user " + std::to_string(kPlanter) +
                              " lies in a directory that others may write, and is not followed\n");
      EXPECT_EQ(victim.Read("passwd"), kVictim);
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.errors;
      EXPECT_EQ(victim.Read("passwd"), "");
      EXPECT_TRUE(fs::is_symlink(dir.PathOf("pelnix.dat")));
    }
  }
}

}  // namespace
}  // namespace e2e
