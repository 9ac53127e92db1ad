// Writes that wait in a channel's buffer: when they reach the file, what
// every channel reads meanwhile, and the space reserved for them.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "file_test_support.h"
#include "files/channel_io.h"
#include "support/small_disk.h"

namespace tilekml {
namespace {

class WriteBehindTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    table_.writeBehind = true;
  }
  // A new sequential file on channel 2, selected for print items.
  void openDocument(const std::string& name = "doc") {
    openChannel(table_, name, 2, 1, 2);
    selectPrintChannel(table_, 2);
  }
  void print(const std::string& item) { printItem(table_, item, Separator::Adjoin); }
  std::uint64_t allocatedBytes(const std::string& name) const {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
  }
};

TEST_F(WriteBehindTest, WaitingBytesReachTheFileAtEachMomentThatLooksAtIt) {
  const std::string full(CHANNEL_BUFFER_SIZE - 1, 'f');
  struct Moment {
    const char* what;
    std::function<void()> steps;  // after "abc" was printed to "doc" on channel 2
    std::string onDisk;
  };
  const Moment moments[] = {
      {"no moment yet", [] {}, ""},
      {"the channel's close", [&] { closeChannels(table_, {2}); }, "abc\x1A"},
      {"every channel's close", [&] { closeAllChannels(table_); }, "abc\x1A"},
      {"a full buffer", [&] { print(full); }, "abc"},
      {"a report of the run", [&] { writeWaitingBytes(table_); }, "abc"},
      {"a fault", [&] { settleAllChannels(table_); }, "abc"},
      {"another channel opening the file", [&] { openChannel(table_, "doc", 8, 3, 3); }, "abc"},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    std::filesystem::remove("doc");
    openDocument();
    print("abc");
    m.steps();
    EXPECT_EQ(readBytes("doc"), m.onDisk);
    closeAllChannels(table_);
  }
}

TEST_F(WriteBehindTest, EveryChannelReadsWhatAnyChannelWrote) {
  struct Case {
    const char* what;
    std::function<std::string()> run;  // on a file "f" holding "abc"
    const char* read;
  };
  const StringValue x = "X";
  auto readThree = [&](std::uint16_t channel) {
    StringValue three = "...";
    seekChannel(table_, channel, 0, 0);
    getBytes(table_, channel, 0, three);
    return three;
  };
  const Case cases[] = {
      {"the writing channel itself",
       [&] {
         openChannel(table_, "f", 10, 3, 1);
         seekChannel(table_, 1, 1, 0);
         putBytes(table_, 1, 0, x);
         return readThree(1);
       },
       "aXc"},
      {"a channel opened after the write",
       [&] {
         openChannel(table_, "f", 10, 3, 1);
         putBytes(table_, 1, 0, x);
         openChannel(table_, "f", 8, 3, 2);
         return readThree(2);
       },
       "Xbc"},
      {"a channel that read before the write",
       [&] {
         openChannel(table_, "f", 8, 3, 1);
         readThree(1);
         openChannel(table_, "f", 10, 3, 2);
         seekChannel(table_, 2, 2, 0);
         putBytes(table_, 2, 0, x);
         return readThree(1);
       },
       "abX"},
      {"a channel left alone on its file",
       [&] {
         openChannel(table_, "f", 10, 3, 1);
         openChannel(table_, "f", 8, 3, 2);
         closeChannels(table_, {2});
         putBytes(table_, 1, 0, x);
         openChannel(table_, "f", 8, 3, 3);
         return readThree(3);
       },
       "Xbc"},
  };
  for (const Case& c : cases) {
    writeBytes("f", "abc");
    EXPECT_EQ(c.run(), c.read) << c.what;
    closeAllChannels(table_);
  }
}

TEST_F(WriteBehindTest, AFileOpenOnTwoChannelsIsWrittenAtOnce) {
  openDocument();
  print("abc");
  openChannel(table_, "doc", 8, 3, 3);
  print("de");
  EXPECT_EQ(readBytes("doc"), "abcde");
  closeChannels(table_, {3});
  print("f");  // still at once, though alone again
  EXPECT_EQ(readBytes("doc"), "abcdef");
}

TEST_F(WriteBehindTest, AWriteOfAWholeBufferGoesToTheFileAtOnce) {
  openChannel(table_, "out", 9, 3, 1);
  const StringValue block(CHANNEL_BUFFER_SIZE, 'b');
  putBytes(table_, 1, 0, block);
  EXPECT_EQ(readBytes("out"), block);
  putBytes(table_, 1, 0, StringValue("c"));
  EXPECT_EQ(readBytes("out"), block);
  closeAllChannels(table_);
  EXPECT_EQ(readBytes("out"), block + "c");
}

TEST_F(WriteBehindTest, SpaceIsReservedAheadOfWaitingBytesAndGivenBackAtClose) {
  writeBytes("probe", "");
  {
    PlatformHandle probe(::open("probe", O_WRONLY | O_CLOEXEC));
    if (reserveFileSpace(probe, 0, 1) != 0) GTEST_SKIP() << "this file system reserves no space";
  }
  openDocument();
  print("abc");
  EXPECT_GE(allocatedBytes("doc"), CHANNEL_BUFFER_SIZE);
  EXPECT_EQ(readBytes("doc"), "");
  closeAllChannels(table_);
  EXPECT_LT(allocatedBytes("doc"), CHANNEL_BUFFER_SIZE);
  EXPECT_EQ(readBytes("doc"), "abc\x1A");
}

// Refuses every reservation after the first `granted`.
int grantedReservations = 0;
int reserveSome(const PlatformHandle& file, std::uint64_t offset, std::uint64_t length) {
  if (grantedReservations == 0) return ENOSPC;
  --grantedReservations;
  return reserveFileSpace(file, offset, length);
}

TEST_F(WriteBehindTest, WhereNoSpaceIsReservedEveryWriteGoesToTheFileAtOnce) {
  table_.reserveSpace = reserveSome;
  for (int granted : {0, 1}) {
    SCOPED_TRACE(std::to_string(granted) + " granted");
    grantedReservations = granted;
    std::filesystem::remove("doc");
    openDocument();
    const std::string first(CHANNEL_BUFFER_SIZE - 10, '1');
    print(first);
    EXPECT_EQ(readBytes("doc"), granted == 0 ? first : "");
    // This one starts a buffer's worth the file system will not reserve:
    // the bytes waiting go first, then it.
    print("0123456789ab");
    EXPECT_EQ(readBytes("doc"), first + "0123456789ab");
    print("c");
    EXPECT_EQ(readBytes("doc"), first + "0123456789abc");
    closeAllChannels(table_);
  }
}

TEST_F(WriteBehindTest, AFullDiskStopsTheSameWriteAndKeepsTheSameBytesWithOrWithoutWaiting) {
  // Twelve pages, 49152 bytes: the first buffer's worth is reserved, the
  // second is not to be had.
  const std::size_t page = 4096;
  struct Way {
    const char* what;
    bool writeBehind;
    int (*reserve)(const PlatformHandle&, std::uint64_t, std::uint64_t);
  };
  const Way ways[] = {
      {"at once", false, reserveFileSpace},
      {"waiting in reserved space", true, reserveFileSpace},
      {"waiting where no space is reserved", true, reserveSome},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    table_.writeBehind = way.writeBehind;
    table_.reserveSpace = way.reserve;
    grantedReservations = 0;
    testing::SmallDisk disk(12 * page);
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";

    // Items of a sequential file: 491 of 100 bytes fit, the 492nd would
    // end at 49200; the part of it the disk took is cut away.
    openChannel(table_, disk.file("doc"), 2, 1, 2);
    selectPrintChannel(table_, 2);
    const std::string item(100, 'i');
    int items = 0;
    while (items < 1000 && !raises([&] { print(item); }, ERR_DISK_FULL, LOC_PRINT_STRING_WRITE)) ++items;
    EXPECT_EQ(items, 491);
    EXPECT_EQ(fileLength(table_, 2), 49100);
    EXPECT_EQ(readBytes(disk.file("doc")), std::string(49100, 'i'));
    closeAllChannels(table_);
    std::filesystem::remove(disk.file("doc"));

    // Byte writes of a binary file: four of 10000 bytes fit, the fifth
    // fails, and every byte the disk took stays.
    openChannel(table_, disk.file("bin"), 9, 3, 1);
    const StringValue block(10000, 'b');
    for (int put = 0; put < 4; ++put) putBytes(table_, 1, 0, block);
    EXPECT_TRUE(raises([&] { putBytes(table_, 1, 0, block); }, ERR_DISK_FULL, LOC_PUT_STRING));
    EXPECT_EQ(fileLength(table_, 1), 40000);
    EXPECT_EQ(readBytes(disk.file("bin")), std::string(12 * page, 'b'));
    closeAllChannels(table_);
  }
}

}  // namespace
}  // namespace tilekml
