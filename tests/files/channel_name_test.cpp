// The one check of channel names: its verdicts, their order, and that an
// open refuses each name with the code the check gives.
#include <cstdint>
#include <optional>
#include <string>

#include "file_test_support.h"
#include "files/channel_name.h"
#include "files/file_names.h"

namespace tilekml {
namespace {

// A file system whose encoding cannot hold "~".
class NoTildeEncoding final : public FileNameEncoding {
 public:
  bool toFileSystem(std::string_view toolBytes, std::string& out) override {
    if (toolBytes.find('~') != std::string_view::npos) return false;
    out = toolBytes;
    return true;
  }
  std::string toToolBytes(std::string_view fileSystemBytes) override { return std::string(fileSystemBytes); }
};

class ChannelNameTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    table_.nameEncoding = &encoding_;
  }
  NoTildeEncoding encoding_;
};

TEST_F(ChannelNameTest, EachRuleRefusesWithItsCodeAndReasonInTheOrderOpensApplyThem) {
  struct Case {
    std::string name;
    std::optional<std::string> option;
    ErrorCode code;  // ERR_NONE: the name passes
    std::string reason;
  };
  const Case cases[] = {
      {"tokyo.kml", std::nullopt, ERR_NONE, ""},
      {"c:tokyo", std::nullopt, ERR_NONE, ""},  // a drive letter, which names nothing here
      {std::string(261, 'n'), std::nullopt, ERR_BAD_FILE_NAME, "the name is longer than 260 bytes"},
      {"", std::nullopt, ERR_BAD_FILE_NAME, "the name is empty"},
      {"scrn:", std::nullopt, ERR_BAD_FILE_NAME, "a device name is no file name"},
      {"ab:c", std::nullopt, ERR_INVALID_ARGUMENT, "the text before the colon is no drive letter"},
      {"ab:c*", std::nullopt, ERR_INVALID_ARGUMENT, "the text before the colon is no drive letter"},
      {"f", "0", ERR_INVALID_ARGUMENT, "the record length in parentheses is not a number from 1 to 2048"},
      {"f*", "2049", ERR_INVALID_ARGUMENT, "the record length in parentheses is not a number from 1 to 2048"},
      {"f", "2048", ERR_NONE, ""},
      {"a?b", std::nullopt, ERR_BAD_FILE_NAME, "a file name may not hold \"?\" or \"*\""},
      {std::string("a\0b", 3), std::nullopt, ERR_BAD_FILE_NAME, "a file name may not hold a NUL byte"},
      {"a~b", std::nullopt, ERR_BAD_FILE_NAME, "the file system's encoding cannot hold the name"},
      {"a~b*", std::nullopt, ERR_BAD_FILE_NAME, "a file name may not hold \"?\" or \"*\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> checked = checkChannelName(table_, c.name, c.option);
    if (c.code == ERR_NONE) {
      ASSERT_TRUE(checked.ok()) << checked.refusal().message;
      EXPECT_EQ(checked.value(), c.name);
      continue;
    }
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.refusal().message, c.name + ": " + c.reason);
    EXPECT_EQ(checked.refusal().error, c.code);
    // The open refuses it with the same code: a random file takes the
    // option in parentheses, a new binary file any other name.
    if (c.name.size() > MAX_NAME_LENGTH) continue;  // refused before the channel is looked at
    std::string given = c.option ? c.name + "(" + *c.option + ")" : c.name;
    EXPECT_TRUE(raises([&] { openChannel(table_, given, c.option ? 4 : 9, 0, 1); }, c.code, LOC_OPEN_FILE));
  }
}

TEST_F(ChannelNameTest, AFullPathLongerThanTheToolCountsIsRefused) {
  for (std::size_t extra : {0u, 1u}) {
    const std::string name(MAX_FULL_PATH - path("").size() + extra, 'n');
    Result<std::string> checked = checkChannelName(table_, name);
    ASSERT_TRUE(checked.ok());
    NamedEntry where;
    ASSERT_EQ(locateEntry(checked.value(), where), 0);
    Result<> fits = checkFullPath(table_, where, name);
    if (extra == 0) {
      EXPECT_TRUE(fits.ok());
      openChannel(table_, name, 9, 0, 1);
      closeAllChannels(table_);
    } else {
      ASSERT_FALSE(fits.ok());
      EXPECT_EQ(fits.refusal().message, name + ": its full path is longer than 259 bytes");
      EXPECT_EQ(fits.refusal().error, ERR_BAD_FILE_NAME);
      EXPECT_TRUE(raises([&] { openChannel(table_, name, 9, 0, 1); }, ERR_BAD_FILE_NAME, LOC_OPEN_FILE));
      EXPECT_FALSE(exists(name));
    }
  }
}

}  // namespace
}  // namespace tilekml
