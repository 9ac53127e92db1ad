#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "errors/message_catalogue.h"
#include "store_fixture.h"

namespace tilekml {
namespace {

// The directory of the built plug-in, ending in "/".
const std::string CATALOGUE_DIR = TILEKML_CATALOGUE_DIR;

// "ファイルが既に存在します"
constexpr std::string_view FILE_EXISTS_TEXT =
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xaa\x8a\xf9\x82\xc9\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb7";

class MessageCatalogue : public StoreFixture {
 protected:
  static void configure(const std::string& root, const StoredValue& setting) {
    ASSERT_TRUE(writeValues(root, ENV_KEY, {setting}));
  }
  bool lookup(ErrorCode code, std::string& text) const {
    char buffer[260];
    bool found = lookupMessage(roots, code, buffer, sizeof buffer);
    text = found ? buffer : "";
    return found;
  }
};

// Each lead byte of code page 932 has its trail byte (0x40..0xFC, not 0x7F).
bool wholeCodePage932(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      if (++i == text.size()) return false;
      auto trail = static_cast<unsigned char>(text[i]);
      if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return false;
    }
  }
  return true;
}

TEST_F(MessageCatalogue, ConfiguredCatalogueGivesTheMessage) {
  configure(roots.userRoot, textValue("QRUN", CATALOGUE_DIR));
  std::string text;
  ASSERT_TRUE(lookup(ERR_FILE_EXISTS, text));
  EXPECT_EQ(text, FILE_EXISTS_TEXT);
  EXPECT_FALSE(lookup(12345, text));
  EXPECT_FALSE(lookup(ERR_NONE, text));
}

TEST_F(MessageCatalogue, EveryRaisedCodeHasAWholeMessage) {
  configure(roots.userRoot, textValue("QRUN", CATALOGUE_DIR));
  const ErrorCode codes[] = {5,  6,  7,  9,  10, 11, 13, 15, 16, 27, 28, 50, 51, 52, 54,   55,   57,
                             59, 60, 61, 63, 64, 66, 67, 71, 72, 73, 75, 82, 89, 98, 1000, 1002, 1006};
  for (ErrorCode code : codes) {
    std::string text;
    ASSERT_TRUE(lookup(code, text)) << code;
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_TRUE(wholeCodePage932(text)) << code;
  }
}

TEST_F(MessageCatalogue, ShortBufferCutsOnACharacterBoundary) {
  configure(roots.userRoot, textValue("QRUN", CATALOGUE_DIR));
  struct Case {
    std::size_t size;
    bool found;
    std::size_t length;  // bytes of the text kept
  };
  // Every character of the text is two bytes long.
  const Case cases[] = {{1, false, 0}, {2, false, 0},  {3, true, 2},  {5, true, 4},
                        {6, true, 4},  {25, true, 24}, {26, true, 24}};
  for (const Case& c : cases) {
    char buffer[40];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(lookupMessage(roots, ERR_FILE_EXISTS, buffer, c.size), c.found) << c.size;
    if (c.found) {
      EXPECT_EQ(std::string(buffer), FILE_EXISTS_TEXT.substr(0, c.length)) << c.size;
    }
    // Nothing is written past the buffer.
    EXPECT_TRUE(std::all_of(buffer + c.size, buffer + sizeof buffer, [](char b) { return b == 'Z'; })) << c.size;
  }
}

TEST_F(MessageCatalogue, UnusableSettingGivesNoMessage) {
  const StoredValue settings[] = {
      numberValue("QRUN", 1),                                                // not a text
      textValue("QRUN", CATALOGUE_DIR.substr(0, CATALOGUE_DIR.size() - 1)),  // no final "/"
      textValue("QRUN", ""),
      textValue("QRUN", base + "/"),  // no library there
      textValue("OTHER", CATALOGUE_DIR),
  };
  std::string text;
  EXPECT_FALSE(lookup(ERR_FILE_EXISTS, text));  // nothing configured
  for (const StoredValue& setting : settings) {
    std::filesystem::remove_all(roots.userRoot);
    configure(roots.userRoot, setting);
    EXPECT_FALSE(lookup(ERR_FILE_EXISTS, text)) << setting.text;
  }
}

TEST_F(MessageCatalogue, MachineWideSettingComesFirst) {
  std::string text;
  configure(roots.machineRoot, textValue("QRUN", CATALOGUE_DIR));
  configure(roots.userRoot, textValue("QRUN", base + "/"));
  EXPECT_TRUE(lookup(ERR_FILE_EXISTS, text));

  // The machine-wide value decides even when it leads nowhere.
  configure(roots.machineRoot, textValue("QRUN", base + "/"));
  configure(roots.userRoot, textValue("QRUN", CATALOGUE_DIR));
  EXPECT_FALSE(lookup(ERR_FILE_EXISTS, text));
}

// A directory of exactly `length` bytes, ending in "/", holding a link to
// the built plug-in.
std::string catalogueDirectoryOfLength(const std::string& base, std::size_t length) {
  std::string directory = base;
  while (directory.size() + 2 < length) {
    std::size_t part = std::min<std::size_t>(length - directory.size() - 2, 100);
    directory += "/" + std::string(part, 'd');
  }
  directory += "/";
  std::filesystem::create_directories(directory);
  std::filesystem::create_symlink(CATALOGUE_DIR + "K7Z2RE63.DLL", directory + "K7Z2RE63.DLL");
  return directory;
}

TEST_F(MessageCatalogue, DirectoryMayHoldAtMost247Bytes) {
  std::string text;
  // 247 + 14 = 261: the longest directory that counts.
  std::string longest = catalogueDirectoryOfLength(base + "/a", 247);
  ASSERT_EQ(longest.size(), 247u);
  configure(roots.userRoot, textValue("QRUN", longest));
  EXPECT_TRUE(lookup(ERR_FILE_EXISTS, text));

  std::string tooLong = catalogueDirectoryOfLength(base + "/b", 248);
  ASSERT_EQ(tooLong.size(), 248u);
  configure(roots.userRoot, textValue("QRUN", tooLong));
  EXPECT_FALSE(lookup(ERR_FILE_EXISTS, text));
}

}  // namespace
}  // namespace tilekml
