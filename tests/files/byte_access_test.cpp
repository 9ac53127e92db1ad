#include <cstdint>
#include <functional>
#include <string>

#include "file_test_support.h"

namespace tilekml {
namespace {

class ByteAccessTest : public FileTest {
 protected:
  // A five-byte file open for binary reading on channel 1.
  void openFive() {
    writeBytes("five", "abcde");
    openChannel(table_, "five", 8, 3, 1);
  }
  std::uint32_t position(std::uint16_t channel) const { return channelDcb(table_, channel)->position; }
};

TEST_F(ByteAccessTest, CommonChecksComeFirstWithTheirOwnSites) {
  struct Operation {
    const char* name;
    std::function<void(std::uint16_t)> run;
    LocationCode range;
    LocationCode notOpen;
  };
  StringValue one = "x";
  const Operation operations[] = {
      {"length", [&](std::uint16_t ch) { fileLength(table_, ch); }, LOC_LENGTH_CHANNEL_RANGE, LOC_LENGTH_NOT_OPEN},
      {"position", [&](std::uint16_t ch) { seekChannel(table_, ch, 0, 9); }, LOC_SEEK_CHANNEL_RANGE, LOC_SEEK_NOT_OPEN},
      {"read", [&](std::uint16_t ch) { getBytes(table_, ch, 0, one); }, LOC_GET_CHANNEL_RANGE, LOC_GET_NOT_OPEN},
      {"write", [&](std::uint16_t ch) { putBytes(table_, ch, 0, one); }, LOC_PUT_CHANNEL_RANGE, LOC_PUT_NOT_OPEN},
  };
  for (const Operation& op : operations) {
    EXPECT_TRUE(raises([&] { op.run(0); }, ERR_BAD_CHANNEL, op.range)) << op.name;
    EXPECT_TRUE(raises([&] { op.run(256); }, ERR_BAD_CHANNEL, op.range)) << op.name;
    EXPECT_TRUE(raises([&] { op.run(9); }, ERR_NOT_OPEN, op.notOpen)) << op.name;
  }
}

TEST_F(ByteAccessTest, EachOperationAcceptsOnlyItsKinds) {
  struct KindCase {
    std::uint16_t mode;
    bool seek;
    bool read;
    bool write;
  };
  const KindCase cases[] = {
      {1, false, false, false}, {2, false, false, false}, {3, false, false, false}, {6, false, false, false},
      {8, true, true, false},   {9, true, false, true},   {10, true, true, true},   {11, false, false, false},
  };
  for (const KindCase& c : cases) {
    std::filesystem::remove("f");
    if (c.mode == 1 || c.mode == 8) writeBytes("f", "");
    openChannel(table_, "f", c.mode, 0, 1);
    StringValue empty;
    auto seek = [&] { seekChannel(table_, 1, 0, 0); };
    auto read = [&] { getBytes(table_, 1, 0, empty); };
    auto write = [&] { putBytes(table_, 1, 0, empty); };
    if (c.seek) {
      seek();
    } else {
      EXPECT_TRUE(raises(seek, ERR_BAD_MODE, LOC_SEEK_KIND)) << c.mode;
    }
    if (c.read) {
      read();
    } else {
      EXPECT_TRUE(raises(read, ERR_BAD_MODE, LOC_GET_KIND)) << c.mode;
    }
    if (c.write) {
      write();
    } else {
      EXPECT_TRUE(raises(write, ERR_BAD_MODE, LOC_PUT_KIND)) << c.mode;
    }
    EXPECT_EQ(fileLength(table_, 1), 0) << "every kind has a length";
    table_.dcbs[1].reset();
  }
}

TEST_F(ByteAccessTest, PositionMayReachTheEndButNotPassIt) {
  openFive();
  struct SeekCase {
    std::uint32_t start;
    std::uint32_t offset;
    std::int32_t origin;
    bool allowed;
    std::uint32_t target;
  };
  const SeekCase cases[] = {
      {0, 5, 0, true, 5},           {0, 6, 0, false, 0}, {2, 3, 1, true, 5},           {2, 4, 1, false, 0},
      {0, 0, 2, true, 5},           {0, 1, 2, false, 0}, {2, 0xFFFFFFFFu, 1, true, 1},  // the sum wraps round to 1
      {3, 0xFFFFFFFBu, 2, true, 0},                                                     // 5 + (2^32 - 5) wraps to 0
  };
  for (const SeekCase& c : cases) {
    seekChannel(table_, 1, c.start, 0);
    if (c.allowed) {
      seekChannel(table_, 1, c.offset, c.origin);
      EXPECT_EQ(position(1), c.target);
    } else {
      EXPECT_TRUE(raises([&] { seekChannel(table_, 1, c.offset, c.origin); }, ERR_ACCESS_DENIED, LOC_SEEK_BEYOND_END))
          << c.offset << " from origin " << c.origin;
      EXPECT_EQ(position(1), c.start);
    }
  }
  for (std::int32_t origin : {-1, 3, INT32_MIN}) {
    EXPECT_TRUE(raises([&] { seekChannel(table_, 1, 0, origin); }, ERR_INVALID_ARGUMENT, LOC_SEEK_ORIGIN)) << origin;
  }
}

TEST_F(ByteAccessTest, ReadsStopAtTheEnd) {
  openFive();
  StringValue one = "?";
  seekChannel(table_, 1, 4, 0);
  getBytes(table_, 1, 0, one);
  EXPECT_EQ(one, "e");
  EXPECT_EQ(position(1), 5u);

  one = "?";
  EXPECT_TRUE(raises([&] { getBytes(table_, 1, 0, one); }, ERR_READ_PAST_END, LOC_GET_STRING));
  EXPECT_EQ(one, "?");
  EXPECT_EQ(position(1), 5u);

  StringValue empty;
  getBytes(table_, 1, 0, empty);  // nothing to read, even at the end
  EXPECT_EQ(empty, "");
  EXPECT_EQ(position(1), 5u);

  StringValue two = "??";
  seekChannel(table_, 1, 4, 0);
  EXPECT_TRUE(raises([&] { getBytes(table_, 1, 0, two); }, ERR_READ_PAST_END, LOC_GET_STRING));
  EXPECT_EQ(two, "??") << "a read that would pass the end reads nothing";
  EXPECT_EQ(position(1), 4u);
}

TEST_F(ByteAccessTest, AReadGivesTheVariableExactlyItsLengthInBytes) {
  openFive();
  StringValue three = "xyz";
  getBytes(table_, 1, 0, three);
  EXPECT_EQ(three, "abc");
  StringValue two = "..";
  getBytes(table_, 1, 0, two);
  EXPECT_EQ(two, "de");
  EXPECT_EQ(three, "abc");
}

TEST_F(ByteAccessTest, CountedTransfersUseTheVariablesOwnStorage) {
  openFive();
  StringValue four = "zzzz";
  getBytes(table_, 1, 2, four);
  EXPECT_EQ(four, "abzz");
  EXPECT_EQ(position(1), 2u);
  EXPECT_TRUE(raises([&] { getBytes(table_, 1, 5, four); }, ERR_TYPE_MISMATCH, LOC_GET_COUNTED));
  seekChannel(table_, 1, 4, 0);
  EXPECT_TRUE(raises([&] { getBytes(table_, 1, 2, four); }, ERR_READ_PAST_END, LOC_GET_COUNTED));

  openChannel(table_, "out", 9, 3, 2);
  putBytes(table_, 2, 3, four);
  EXPECT_EQ(readBytes("out"), "abz");
  EXPECT_TRUE(raises([&] { putBytes(table_, 2, 5, four); }, ERR_TYPE_MISMATCH, LOC_PUT_COUNTED));
  EXPECT_EQ(fileLength(table_, 2), 3);
}

TEST_F(ByteAccessTest, EachOneByteWriteGrowsTheFileByOne) {
  openChannel(table_, "out.kml", 9, 3, 2);
  const StringValue one = "q";
  const int calls = 100;
  for (int i = 0; i < calls; ++i) putBytes(table_, 2, 0, one);
  EXPECT_EQ(one, "q");
  EXPECT_EQ(fileLength(table_, 2), calls);
  EXPECT_EQ(readBytes("out.kml"), std::string(calls, 'q'));
}

TEST_F(ByteAccessTest, WritesGoToThePositionAndLeaveTheVariableAlone) {
  writeBytes("f", "abcdef");
  openChannel(table_, "f", 10, 0, 1);
  const StringValue two = "XY";
  seekChannel(table_, 1, 1, 0);
  putBytes(table_, 1, 0, two);
  EXPECT_EQ(readBytes("f"), "aXYdef");
  EXPECT_EQ(fileLength(table_, 1), 6);
  EXPECT_EQ(position(1), 3u);
  seekChannel(table_, 1, 0, 2);
  putBytes(table_, 1, 0, two);
  EXPECT_EQ(fileLength(table_, 1), 8);
  putBytes(table_, 1, 0, StringValue());
  EXPECT_EQ(position(1), 8u);
  EXPECT_EQ(two, "XY");
  seekChannel(table_, 1, 2, 0);
  StringValue back = "...";
  getBytes(table_, 1, 0, back);
  EXPECT_EQ(back, "Yde");
}

TEST_F(ByteAccessTest, AFullDiskRaises67AndChangesNothing) {
  // /dev/full exists, so mode 10 opens it for reading and writing.
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  openChannel(table_, "/dev/full", 10, 0, 1);
  const StringValue one = "x";
  EXPECT_TRUE(raises([&] { putBytes(table_, 1, 0, one); }, ERR_DISK_FULL, LOC_PUT_STRING));
  EXPECT_TRUE(raises([&] { putBytes(table_, 1, 1, one); }, ERR_DISK_FULL, LOC_PUT_COUNTED));
  EXPECT_EQ(position(1), 0u);
  EXPECT_EQ(fileLength(table_, 1), 0);
}

TEST_F(ByteAccessTest, ReadsInAndAcrossAndBeyondTheReadBufferGiveTheFilesBytes) {
  const std::string text = patternOf(3 * CHANNEL_BUFFER_SIZE + 17);
  writeBytes("big", text);
  openChannel(table_, "big", 8, 3, 1);
  struct Read {
    std::uint32_t offset;
    std::size_t length;
  };
  const Read reads[] = {
      {0, 1},
      {5, 3},                             // inside what the first read brought in
      {CHANNEL_BUFFER_SIZE - 2, 5},       // across its end
      {1, CHANNEL_BUFFER_SIZE + 100},     // longer than the buffer itself
      {CHANNEL_BUFFER_SIZE - 1, 1},       // back before the last fill
      {3 * CHANNEL_BUFFER_SIZE + 16, 1},  // the last byte
      {2 * CHANNEL_BUFFER_SIZE, CHANNEL_BUFFER_SIZE + 17},
  };
  for (const Read& r : reads) {
    seekChannel(table_, 1, r.offset, 0);
    StringValue bytes(r.length, '?');
    getBytes(table_, 1, 0, bytes);
    EXPECT_EQ(bytes, text.substr(r.offset, r.length)) << r.offset << " + " << r.length;
    EXPECT_EQ(position(1), r.offset + r.length);
  }
}

// Read system calls of this process so far, where the kernel counts them.
bool readCalls(std::uint64_t& out) {
  std::ifstream io("/proc/self/io");
  std::string field;
  while (io >> field) {
    if (field == "syscr:") return static_cast<bool>(io >> out);
  }
  return false;
}

TEST_F(ByteAccessTest, OneByteReadsGoToThePlatformOncePerBufferLoad) {
  std::uint64_t before = 0;
  if (!readCalls(before)) GTEST_SKIP() << "the kernel counts no read calls here";
  const std::string text = patternOf(4 * CHANNEL_BUFFER_SIZE);
  writeBytes("big", text);
  openChannel(table_, "big", 8, 3, 1);
  ASSERT_TRUE(readCalls(before));
  std::string copy;
  StringValue one = " ";
  for (std::uint32_t k = 0; k < text.size(); ++k) {
    seekChannel(table_, 1, k, 0);
    getBytes(table_, 1, 0, one);
    copy += one;
  }
  std::uint64_t after = 0;
  ASSERT_TRUE(readCalls(after));
  EXPECT_EQ(copy, text);
  // Four loads of the buffer, and a little room for whatever else the
  // process reads meanwhile.
  EXPECT_LE(after - before, 4u + 4u);
}

TEST_F(ByteAccessTest, AnyWriteToTheFileThroughTheToolIsSeenByTheNextRead) {
  struct WriteCase {
    const char* what;
    std::uint16_t readerMode;     // the reading channel 1
    std::function<void()> write;  // after channel 1 has read "abc"
    const char* seen;             // channel 1's next three bytes from 0
  };
  const StringValue letter = "X";
  const WriteCase cases[] = {
      {"a byte write on the same channel", 10,
       [&] {
         seekChannel(table_, 1, 1, 0);
         putBytes(table_, 1, 0, letter);
       },
       "aXc"},
      {"a byte write on another channel", 8,
       [&] {
         openChannel(table_, "f", 10, 3, 2);
         putBytes(table_, 2, 0, letter);
       },
       "Xbc"},
      {"a print item on another channel", 8,
       [&] {
         openChannel(table_, "f", 10, 3, 2);
         seekChannel(table_, 2, 2, 0);
         selectPrintChannel(table_, 2);
         printItem(table_, "X", Separator::Adjoin);
       },
       "abX"},
  };
  for (const WriteCase& c : cases) {
    writeBytes("f", "abcdef");
    openChannel(table_, "f", c.readerMode, 3, 1);
    StringValue three = "...";
    getBytes(table_, 1, 0, three);
    ASSERT_EQ(three, "abc");
    c.write();
    seekChannel(table_, 1, 0, 0);
    getBytes(table_, 1, 0, three);
    EXPECT_EQ(three, c.seen) << c.what;
    table_.dcbs[1].reset();
    table_.dcbs[2].reset();
  }
}

TEST_F(ByteAccessTest, ATruncatingOpenLeavesNothingToReadOnTheOtherChannels) {
  writeBytes("f", "abcdef");
  openChannel(table_, "f", 8, 3, 1);
  StringValue three = "...";
  getBytes(table_, 1, 0, three);
  openChannel(table_, "f", 11, 1, 2);
  seekChannel(table_, 1, 0, 0);
  // The channel still takes the file for six bytes long; they are gone.
  EXPECT_TRUE(raises([&] { getBytes(table_, 1, 0, three); }, ERR_READ_PAST_END, LOC_GET_STRING));
  EXPECT_EQ(three, "abc");
}

// The tool's last step: every byte of the sequential file but its final
// end-of-file byte, copied one by one into the output file.
TEST_F(ByteAccessTest, TheByteCopyLeavesOutOnlyTheEndOfFileByte) {
  std::string text;
  openChannel(table_, "watch.km", 2, 1, 2);
  selectPrintChannel(table_, 2);
  for (int i = 0; i < 200; ++i) {
    std::string line = "<Placemark id=\"" + std::to_string(i) + "\">\t</Placemark>";
    printItem(table_, line, Separator::NewLine);
    text += line + "\r\n";
  }
  closeChannels(table_, {});

  openChannel(table_, "watch.km", 8, 3, 1);
  openChannel(table_, "out.kml", 9, 3, 2);
  std::int32_t length = fileLength(table_, 1);
  ASSERT_EQ(length, static_cast<std::int32_t>(text.size() + 1));
  StringValue one = " ";
  for (std::int32_t k = 0; k <= length - 2; ++k) {
    seekChannel(table_, 1, static_cast<std::uint32_t>(k), 0);
    getBytes(table_, 1, 0, one);
    putBytes(table_, 2, 0, one);
  }
  EXPECT_TRUE(raises([&] { killFile(table_, "watch.km"); }, ERR_ALREADY_OPEN, LOC_KILL_OPEN));
  closeChannels(table_, {});
  killFile(table_, "watch.km");
  EXPECT_FALSE(exists("watch.km"));
  EXPECT_EQ(readBytes("out.kml"), text);
}

}  // namespace
}  // namespace tilekml
