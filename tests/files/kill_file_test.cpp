#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "file_test_support.h"

namespace tilekml {
namespace {

using KillFileTest = FileTest;

TEST_F(KillFileTest, DeletesAClosedFile) {
  writeBytes("watch.km", "x");
  killFile(table_, "watch.km");
  EXPECT_FALSE(exists("watch.km"));
}

TEST_F(KillFileTest, RefusesAFileOpenOnAnyChannelUnderAnyOfItsNames) {
  writeBytes("watch.km", "x");
  ASSERT_EQ(link("watch.km", "hard"), 0);
  openChannel(table_, "watch.km", 8, 3, 1);
  for (const std::string& name :
       {std::string("watch.km"), std::string("./watch.km"), path("watch.km"), std::string("hard"), path("./hard")}) {
    EXPECT_TRUE(raises([&] { killFile(table_, name); }, ERR_ALREADY_OPEN, LOC_KILL_OPEN)) << name;
  }
  EXPECT_TRUE(exists("watch.km"));
  EXPECT_TRUE(exists("hard"));
}

// The check looks at what the delete would remove: a file that merely has a
// similar name, or a link that points at the open file, is another entry.
TEST_F(KillFileTest, OtherEntriesThanTheOpenFileAreDeleted) {
  writeBytes("watch.km", "x");
  writeBytes("WATCH.KM", "y");
  ASSERT_EQ(symlink("watch.km", "soft"), 0);
  ASSERT_EQ(symlink("ghost", "dangling"), 0);
  openChannel(table_, "watch.km", 8, 3, 1);
  for (const char* name : {"WATCH.KM", "soft", "dangling"}) {
    killFile(table_, name);
    EXPECT_FALSE(exists(name)) << name;
  }
  EXPECT_EQ(readBytes("watch.km"), "x");
}

TEST_F(KillFileTest, ADirectoryPartThatIsALinkLeadsToItsTarget) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  ASSERT_EQ(symlink("sub", "via"), 0);
  writeBytes("sub/f", "x");
  openChannel(table_, "sub/f", 8, 3, 1);
  EXPECT_TRUE(raises([&] { killFile(table_, "via/f"); }, ERR_ALREADY_OPEN, LOC_KILL_OPEN));
  closeChannels(table_, {});
  killFile(table_, "via/f");
  EXPECT_FALSE(exists("sub/f"));
  EXPECT_TRUE(exists("via"));
}

TEST_F(KillFileTest, RefusesNamesThatAreNoFile) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  struct KillCase {
    std::string name;
    ErrorCode code;
    LocationCode location;
  };
  const KillCase cases[] = {
      {std::string(261, 'a'), ERR_BAD_FILE_NAME, LOC_KILL_NAME_TOO_LONG},
      {"SCRN:", ERR_BAD_FILE_NAME, LOC_KILL_DEVICE},
      {"com1:", ERR_BAD_FILE_NAME, LOC_KILL_DEVICE},
      {"missing", ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
      {"nodir/missing", ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
      {"", ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
      {"sub", ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
      {"sub/", ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
      {"*", ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
      {std::string("sub\0x", 5), ERR_FILE_NOT_FOUND, LOC_KILL_MISSING},
  };
  for (const KillCase& c : cases) {
    EXPECT_TRUE(raises([&] { killFile(table_, c.name); }, c.code, c.location)) << c.name;
  }
  EXPECT_TRUE(exists("sub"));
}

TEST_F(KillFileTest, APlatformRefusalRaisesItsMappedCode) {
  // Files of the process file system can be looked at but never unlinked,
  // not even by root; EPERM and EACCES both stand for access denied.
  if (!exists("/proc/self/comm")) GTEST_SKIP() << "no process file system";
  EXPECT_TRUE(raises([&] { killFile(table_, "/proc/self/comm"); }, ERR_ACCESS_DENIED, LOC_KILL_REFUSED));
}

}  // namespace
}  // namespace tilekml
