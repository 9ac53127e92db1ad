#include <unistd.h>

#include <cstdint>

#include "file_test_support.h"

namespace tilekml {
namespace {

struct ShareCase {
  std::uint16_t firstMode;
  std::uint16_t firstShare;
  std::uint16_t secondMode;
  std::uint16_t secondShare;
  bool allowed;
};

using SharingTest = FileTest;

TEST_F(SharingTest, ASecondOpenMustSuitBothOpensSharing) {
  // Access: modes 1 and 8 read, 9 and 11 write, 3 and 10 read and write.
  // Sharing: 1 read, 2 write, 3 both, 4 nothing.
  const ShareCase cases[] = {
      {8, 3, 8, 3, true},    // readers that let others read and write
      {8, 1, 1, 1, true},    // readers that let others read
      {8, 4, 8, 3, false},   // the first lets nobody in
      {8, 3, 8, 4, false},   // the second wants nobody else
      {8, 1, 10, 3, false},  // the second writes, the first allows reading only
      {10, 3, 8, 1, false},  // the first writes, the second allows reading only
      {10, 3, 10, 3, true},  // both read and write, both allow it
      {11, 1, 8, 3, true},   // a writer that lets readers in
      {3, 1, 10, 3, false},  // append reads and writes; it lets others only read
      {8, 2, 11, 4, false},  // the second allows nothing, the first reads
  };
  for (const ShareCase& c : cases) {
    writeBytes("f", "abc");
    openChannel(table_, "f", c.firstMode, c.firstShare, 1);
    if (c.allowed) {
      openChannel(table_, "f", c.secondMode, c.secondShare, 2);
      EXPECT_NE(channelDcb(table_, 2), nullptr);
    } else {
      EXPECT_TRUE(
          raises([&] { openChannel(table_, "f", c.secondMode, c.secondShare, 2); }, ERR_ACCESS_DENIED, LOC_OPEN_FILE))
          << "mode " << c.firstMode << "/" << c.firstShare << " then " << c.secondMode << "/" << c.secondShare;
      EXPECT_EQ(channelDcb(table_, 2), nullptr);
    }
    table_.dcbs[1].reset();
    table_.dcbs[2].reset();
  }
}

TEST_F(SharingTest, ARefusedTruncatingOpenLeavesTheFileAlone) {
  writeBytes("f", "abc");
  openChannel(table_, "f", 8, 1, 1);
  EXPECT_TRUE(raises([&] { openChannel(table_, "f", 11, 1, 2); }, ERR_ACCESS_DENIED, LOC_OPEN_FILE));
  EXPECT_EQ(readBytes("f"), "abc");
}

TEST_F(SharingTest, EveryNameOfTheSameFileIsTheSameFile) {
  writeBytes("f", "abc");
  ASSERT_EQ(symlink("f", "soft"), 0);
  ASSERT_EQ(link("f", "hard"), 0);
  openChannel(table_, "f", 8, 4, 1);
  for (const std::string& alias : {std::string("./f"), path("f"), std::string("soft"), std::string("hard")}) {
    EXPECT_TRUE(raises([&] { openChannel(table_, alias, 8, 3, 2); }, ERR_ACCESS_DENIED, LOC_OPEN_FILE)) << alias;
  }
  writeBytes("other", "xyz");
  openChannel(table_, "other", 8, 3, 2);  // another file is no conflict
  closeChannels(table_, {1});
  openChannel(table_, "soft", 8, 3, 3);  // nor a closed one
}

}  // namespace
}  // namespace tilekml
