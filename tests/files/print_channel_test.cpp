#include <cstdint>
#include <string>
#include <vector>

#include "file_test_support.h"

namespace tilekml {
namespace {

class PrintChannelTest : public FileTest {
 protected:
  // The tool's own output open: a new file for sequential output on channel 2.
  void openOutput(const char* name = "watch.km") {
    openChannel(table_, name, 2, 1, 2);
    selectPrintChannel(table_, 2);
  }
};

TEST_F(PrintChannelTest, AnAdjoinedItemAndTheNextStatementMakeOneLine) {
  openOutput();
  printItem(table_, "<?xml version=\"1.0\"", Separator::Adjoin);
  printItem(table_, " encoding=\"UTF-8\"?>", Separator::NewLine);
  const std::string line = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  EXPECT_EQ(readBytes("watch.km"), line);
  EXPECT_EQ(fileLength(table_, 2), static_cast<std::int32_t>(line.size()));
  closeChannels(table_, {2});
  EXPECT_EQ(readBytes("watch.km"), line + "\x1A");
}

struct Item {
  std::string text;
  Separator separator;
};

struct LayoutCase {
  const char* what;
  std::vector<Item> items;
  std::string file;
};

TEST_F(PrintChannelTest, ColumnsAndSeparatorsLayOutTheBytes) {
  const std::string zone(14, ' ');
  const LayoutCase cases[] = {
      {"item then a zone", {{"abc", Separator::Zone}}, "abc" + std::string(11, ' ')},
      {"zone at column 14 is a whole zone", {{"abcdefghijklmn", Separator::Zone}}, "abcdefghijklmn" + zone},
      {"zone at column 0 is a whole zone", {{"", Separator::Zone}}, zone},
      {"two zones",
       {{"a", Separator::Zone}, {"b", Separator::Zone}},
       "a" + std::string(13, ' ') + "b" + std::string(13, ' ')},
      {"tab kept and moved to column 8", {{"a\tb", Separator::Zone}}, "a\tb" + std::string(5, ' ')},
      {"tab at column 8 moves to 16", {{"12345678\t", Separator::Zone}}, "12345678\t" + std::string(12, ' ')},
      {"carriage return goes to column 0", {{"abc\rd", Separator::Zone}}, "abc\rd" + std::string(13, ' ')},
      {"line feed leaves the column", {{"abc\nd", Separator::Zone}}, "abc\nd" + std::string(10, ' ')},
      {"a lone form feed goes to column 0",
       {{"abc", Separator::Adjoin}, {"\f", Separator::Adjoin}, {"x", Separator::Zone}},
       "abc\fx" + std::string(13, ' ')},
      {"a form feed inside an item counts", {{"\fab", Separator::Zone}}, "\fab" + std::string(11, ' ')},
      {"the column lasts across statements",
       {{"ab", Separator::Adjoin}, {"cd", Separator::Zone}, {"e", Separator::NewLine}},
       "abcd" + std::string(10, ' ') + "e\r\n"},
      {"a line end starts column 0",
       {{"abc", Separator::NewLine}, {"d", Separator::Zone}},
       "abc\r\nd" + std::string(13, ' ')},
      {"adjoined items end in nothing", {{"a", Separator::Adjoin}, {"b", Separator::Adjoin}}, "ab"},
  };
  for (const LayoutCase& c : cases) {
    std::filesystem::remove("watch.km");
    openOutput();
    for (const Item& item : c.items) printItem(table_, item.text, item.separator);
    EXPECT_EQ(readBytes("watch.km"), c.file) << c.what;
    table_.dcbs[2].reset();
  }
}

TEST_F(PrintChannelTest, NumberItemsAreNumberTextAndOneBlank) {
  openOutput();
  printNumberItem(table_, 5.0, Separator::Zone);
  printNumberItem(table_, -12.0, Separator::Adjoin);
  ArithmeticState state;
  printNumberItem(table_, extendedFromInt64(7), state, Separator::NewLine);
  EXPECT_EQ(readBytes("watch.km"), " 5 " + std::string(11, ' ') + "-12  7 \r\n");
}

TEST_F(PrintChannelTest, AnExpressionBeyondTheDoubleRangeWritesNothing) {
  openOutput();
  const Extended largest{0xFFFFFFFFFFFFFFFFu, 0x7FFE};
  ArithmeticState state;
  EXPECT_TRUE(raises([&] { printNumberItem(table_, largest, state, Separator::NewLine); }, ERR_OVERFLOW,
                     LOC_PRINT_EXPRESSION_RANGE));
  EXPECT_EQ(readBytes("watch.km"), "");
  printItem(table_, "a", Separator::Zone);  // the column has not moved either
  EXPECT_EQ(readBytes("watch.km"), "a" + std::string(13, ' '));
}

TEST_F(PrintChannelTest, OnlyOutputKindsTakePrintItems) {
  struct KindCase {
    std::uint16_t mode;
    bool printable;
  };
  const KindCase cases[] = {{1, false}, {2, true}, {3, true},  {6, false},
                            {8, false}, {9, true}, {10, true}, {11, true}};
  ArithmeticState state;
  for (const KindCase& c : cases) {
    std::filesystem::remove("f");
    if (c.mode == 1 || c.mode == 8) writeBytes("f", "");
    openChannel(table_, "f", c.mode, 0, 1);
    selectPrintChannel(table_, 1);
    if (c.printable) {
      printItem(table_, "x", Separator::Adjoin);
      printNumberItem(table_, 1.0, Separator::Adjoin);
      printNumberItem(table_, extendedFromInt64(2), state, Separator::Adjoin);
      EXPECT_EQ(readBytes("f"), "x 1  2 ") << "mode " << c.mode;
    } else {
      EXPECT_TRUE(raises([&] { printItem(table_, "x", Separator::Adjoin); }, ERR_BAD_MODE, LOC_PRINT_STRING_WRITE))
          << "mode " << c.mode;
      EXPECT_TRUE(
          raises([&] { printNumberItem(table_, 1.0, Separator::Adjoin); }, ERR_BAD_MODE, LOC_PRINT_VARIABLE_WRITE));
      EXPECT_TRUE(raises([&] { printNumberItem(table_, extendedFromInt64(2), state, Separator::Adjoin); }, ERR_BAD_MODE,
                         LOC_PRINT_EXPRESSION_WRITE));
      EXPECT_EQ(readBytes("f"), "") << "mode " << c.mode;
    }
    table_.dcbs[1].reset();
  }
}

TEST_F(PrintChannelTest, ItemsGoToThePositionOfABinaryFile) {
  writeBytes("f", "abcdef");
  openChannel(table_, "f", 10, 0, 1);
  selectPrintChannel(table_, 1);
  seekChannel(table_, 1, 2, 0);
  printItem(table_, "XY", Separator::Adjoin);
  EXPECT_EQ(readBytes("f"), "abXYef");
  EXPECT_EQ(channelDcb(table_, 1)->position, 4u);
  EXPECT_EQ(fileLength(table_, 1), 6);
  printItem(table_, "ZZZ", Separator::Adjoin);
  EXPECT_EQ(fileLength(table_, 1), 7);
  closeChannels(table_, {1});
  EXPECT_EQ(readBytes("f"), "abXYZZZ") << "binary files get no end-of-file byte";
}

TEST_F(PrintChannelTest, SelectionChecksTheChannel) {
  EXPECT_TRUE(raises([&] { selectPrintChannel(table_, 0); }, ERR_BAD_CHANNEL, LOC_SELECT_CHANNEL_RANGE));
  EXPECT_TRUE(raises([&] { selectPrintChannel(table_, 256); }, ERR_BAD_CHANNEL, LOC_SELECT_CHANNEL_RANGE));
  EXPECT_TRUE(raises([&] { selectPrintChannel(table_, 5); }, ERR_NOT_OPEN, LOC_SELECT_NOT_OPEN));
}

TEST_F(PrintChannelTest, ItemsWithoutAControlBlockRaise27AtTheLayoutSite) {
  ArithmeticState state;
  auto expectMissing = [&](const char* when) {
    EXPECT_TRUE(raises([&] { printItem(table_, "x", Separator::NewLine); }, ERR_INTERNAL, LOC_PRINT_STRING_LAYOUT))
        << when;
    EXPECT_TRUE(
        raises([&] { printNumberItem(table_, 1.0, Separator::NewLine); }, ERR_INTERNAL, LOC_PRINT_VARIABLE_LAYOUT))
        << when;
    EXPECT_TRUE(raises([&] { printNumberItem(table_, extendedFromInt64(1), state, Separator::NewLine); }, ERR_INTERNAL,
                       LOC_PRINT_EXPRESSION_LAYOUT))
        << when;
  };
  expectMissing("before any selection");
  openOutput();
  closeChannels(table_, {2});
  expectMissing("after the selected channel was closed");
}

TEST_F(PrintChannelTest, AFullDiskRaises67AtTheWriteSite) {
  // /dev/full exists, so mode 11 opens it; every write to it fails with ENOSPC.
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  openChannel(table_, "/dev/full", 11, 1, 1);
  selectPrintChannel(table_, 1);
  ArithmeticState state;
  EXPECT_TRUE(raises([&] { printItem(table_, "x", Separator::NewLine); }, ERR_DISK_FULL, LOC_PRINT_STRING_WRITE));
  EXPECT_TRUE(
      raises([&] { printNumberItem(table_, 1.0, Separator::NewLine); }, ERR_DISK_FULL, LOC_PRINT_VARIABLE_WRITE));
  EXPECT_TRUE(raises([&] { printNumberItem(table_, extendedFromInt64(1), state, Separator::NewLine); }, ERR_DISK_FULL,
                     LOC_PRINT_EXPRESSION_WRITE));
  EXPECT_EQ(channelDcb(table_, 1)->position, 0u);
  EXPECT_EQ(channelDcb(table_, 1)->size, 0u);
}

TEST_F(PrintChannelTest, ClosingChecksTheListAndSkipsClosedChannels) {
  openOutput();
  EXPECT_TRUE(raises([&] { closeChannels(table_, {0}); }, ERR_BAD_CHANNEL, LOC_CLOSE_CHANNEL_RANGE));
  EXPECT_TRUE(raises([&] { closeChannels(table_, {256}); }, ERR_BAD_CHANNEL, LOC_CLOSE_CHANNEL_RANGE));
  closeChannels(table_, {7});
  EXPECT_NE(channelDcb(table_, 2), nullptr);
  // The list is worked in order: channel 2 is closed before 0 is refused.
  EXPECT_TRUE(raises([&] { closeChannels(table_, {2, 0}); }, ERR_BAD_CHANNEL, LOC_CLOSE_CHANNEL_RANGE));
  EXPECT_EQ(channelDcb(table_, 2), nullptr);
  EXPECT_EQ(readBytes("watch.km"), "\x1A");
  closeChannels(table_, {2});
  EXPECT_EQ(readBytes("watch.km"), "\x1A") << "a closed channel writes nothing more";
}

TEST_F(PrintChannelTest, ClosingAllGivesOnlySequentialOutputItsEndOfFileByte) {
  struct CloseCase {
    const char* name;
    std::uint16_t mode;
    const char* after;
  };
  const CloseCase cases[] = {
      {"seq", 2, "text\x1A"}, {"trunc", 11, "text\x1A"}, {"append", 3, "text\x1A"},
      {"write", 9, "text"},   {"both", 10, "text"},      {"random", 6, ""},
  };
  std::uint16_t channel = 10;
  for (const CloseCase& c : cases) {
    openChannel(table_, c.name, c.mode, 0, channel);
    if (c.mode != 6) {
      selectPrintChannel(table_, channel);
      printItem(table_, "text", Separator::Adjoin);
    }
    ++channel;
  }
  closeChannels(table_, {});
  for (std::uint16_t n = FIRST_CHANNEL; n <= LAST_CHANNEL; ++n) EXPECT_EQ(channelDcb(table_, n), nullptr);
  for (const CloseCase& c : cases) EXPECT_EQ(readBytes(c.name), c.after) << c.name;
}

TEST_F(PrintChannelTest, AppendingReplacesTheEndOfFileByte) {
  openOutput("log");
  printItem(table_, "AB", Separator::NewLine);
  closeAllChannels(table_);
  ASSERT_EQ(readBytes("log"), "AB\r\n\x1A");

  openChannel(table_, "log", 3, 0, 1);
  closeAllChannels(table_);
  EXPECT_EQ(readBytes("log"), "AB\r\n\x1A") << "an append without items keeps one byte";

  openChannel(table_, "log", 3, 0, 1);
  selectPrintChannel(table_, 1);
  printItem(table_, "C", Separator::NewLine);
  closeAllChannels(table_);
  EXPECT_EQ(readBytes("log"), "AB\r\nC\r\n\x1A");
}

}  // namespace
}  // namespace tilekml
