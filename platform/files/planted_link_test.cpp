// The planted-link rule as a table over the owners and the directory's mode,
// and the walk along a chain of links on the real disk, where the test can
// give a link another owner (as root).
#include "platform/files/planted_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSysop = 1000;
constexpr uid_t kOther = 2000;
constexpr uid_t kRoot = 0;

TEST(PlantedLink, FollowedOnlyWhereOthersCannotPlantIt) {
  struct Case {
    const char* what;
    uid_t link;
    uid_t directory;
    mode_t mode;
    uid_t follower;
    bool follow;
  } const kCases[] = {
      {"another's link, anyone may write", kOther, kSysop, 0777, kRoot, false},
      {"another's link, sticky and anyone may write", kOther, kSysop, 01777, kRoot, false},
      {"another's link, the group may write", kOther, kSysop, 0775, kRoot, false},
      {"another's link, only the owner may write", kOther, kSysop, 0755, kRoot, true},
      {"another's link, read-only for all", kOther, kSysop, 0555, kRoot, true},
      {"the directory owner's link", kSysop, kSysop, 0777, kRoot, true},
      {"the follower's own link", kRoot, kSysop, 0777, kRoot, true},
      {"root's link in a user's directory, followed by a third", kRoot, kSysop, 01777, kOther,
       false},
      {"root's link in root's directory", kRoot, kRoot, 01777, kOther, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MayFollowLink(c.link, c.directory, c.mode, c.follower), c.follow);
  }
}

// Links in a directory that anyone may write, given an owner with lchown:
// one planted among a chain is found, named as reached, whichever link of
// the chain it is.
TEST(PlantedLink, FoundAlongTheChainOfTheLastComponent) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link another owner";
  TempDir dir;
  dir.Write("real/pelnix.dat", "entry\r\n");
  dir.MakeDirectory("open");
  ASSERT_EQ(chmod(dir.PathOf("open").c_str(), 0777), 0);
  const std::string real = dir.PathOf("real/pelnix.dat");
  const std::string link = dir.PathOf("open/link");
  const std::string second = dir.PathOf("open/second");
  struct Case {
    const char* what;
    uid_t firstOwner;   // of open/link, which leads to open/second
    uid_t secondOwner;  // of open/second, which leads to the file
    bool planted;
    std::string named;
  } const kCases[] = {
      {"both the running user's", 0, 0, false, ""},
      {"the first another user's", kOther, 0, true, link},
      {"the second another user's", 0, kOther, true, second},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove(link);
    fs::remove(second);
    fs::create_symlink(real, second);
    fs::create_symlink("second", link);
    ASSERT_EQ(lchown(link.c_str(), c.firstOwner, c.firstOwner), 0);
    ASSERT_EQ(lchown(second.c_str(), c.secondOwner, c.secondOwner), 0);
    std::optional<PlantedLink> found = FindPlantedLink(link);
    ASSERT_EQ(found.has_value(), c.planted);
    if (c.planted) {
      EXPECT_EQ(found->path, c.named);
      EXPECT_EQ(found->owner, kOther);
    }
  }
  // No link, and a name that leads nowhere, are left to the open.
  EXPECT_FALSE(FindPlantedLink(real).has_value());
  EXPECT_FALSE(FindPlantedLink(dir.PathOf("open/missing")).has_value());
}

TEST(PlantedLink, DescriptionNamesTheLinkAndItsOwner) {
  EXPECT_EQ(DescribePlantedLink({"/bbs/open/news.ans", 0}),
            "the symbolic link /bbs/open/news.ans of user 0 (root) lies in a directory that "
            "others may write, and is not followed");
}

}  // namespace
}  // namespace platform
