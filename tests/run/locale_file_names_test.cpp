#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "files/file_test_support.h"
#include "run/locale_file_names.h"
#include "support/code_page_932.h"

namespace tilekml {
namespace {

// "東京" as the tool holds it (code page 932) and as a UTF-8 file system
// spells it.
const std::string TOKYO_CP932 = "\x93\x8c\x8b\x9e";
const std::string TOKYO_UTF8 = "東京";

TEST(FileNameEncodingFor, OnlyACodePage932ConsoleKeepsTheRawBytes) {
  EXPECT_EQ(fileNameEncodingFor("CP932"), nullptr);
  EXPECT_EQ(fileNameEncodingFor("cp932"), nullptr);
  EXPECT_NE(fileNameEncodingFor("UTF-8"), nullptr);
  EXPECT_NE(fileNameEncodingFor("EUC-JP"), nullptr);
}

TEST(LocaleFileNames, ConvertsWholeNamesOrRefusesThem) {
  TILEKML_NEEDS_CP932();
  struct NameCase {
    const char* encoding;
    std::string tool;
    bool held;
    std::string system;
  };
  const NameCase cases[] = {
      {"UTF-8", TOKYO_CP932 + ".kml", true, TOKYO_UTF8 + ".kml"},
      {"UTF-8", "a\\b~.kml", true, "a\\b~.kml"},  // ASCII stays itself, backslash and tilde too
      {"UTF-8", "\xb1\xb2", true, "ｱｲ"},          // the one-byte katakana
      {"UTF-8", "a\x80", false, ""},              // no character in code page 932
      {"UTF-8", "a\x93", false, ""},              // half a character at the end
      {"ISO-8859-1", TOKYO_CP932, false, ""},     // a locale without the characters
      {"ISO-8859-1", "plain.kml", true, "plain.kml"},
      {"NO-SUCH-ENCODING", TOKYO_CP932, false, ""},
      {"NO-SUCH-ENCODING", "plain.kml", true, "plain.kml"},
  };
  for (const NameCase& c : cases) {
    LocaleFileNames names(c.encoding);
    std::string system = "unchanged";
    EXPECT_EQ(names.toFileSystem(c.tool, system), c.held) << c.encoding << " " << c.tool;
    if (c.held) {
      EXPECT_EQ(system, c.system) << c.encoding;
    }
    // A refused name leaves nothing behind for the next one.
    EXPECT_TRUE(names.toFileSystem("next", system));
    EXPECT_EQ(system, "next");
  }
}

TEST(LocaleFileNames, PathsComeBackAsTheToolsBytes) {
  TILEKML_NEEDS_CP932();
  LocaleFileNames names("UTF-8");
  EXPECT_EQ(names.toToolBytes("/tmp/" + TOKYO_UTF8 + "/a"), "/tmp/" + TOKYO_CP932 + "/a");
  // "é" is not in code page 932: one '?' for each of its two bytes.
  EXPECT_EQ(names.toToolBytes("/caf\xc3\xa9/x"), "/caf\?\?/x");
}

// The channels with names in a UTF-8 file system.
class LocaleNamedFiles : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    table_.nameEncoding = &names_;
  }
  LocaleFileNames names_{"UTF-8"};
};

TEST_F(LocaleNamedFiles, TheFileSystemGetsTheNameAsTypedAndTheToolKeepsItsBytes) {
  TILEKML_NEEDS_CP932();
  openChannel(table_, TOKYO_CP932 + ".kml", 9, 3, 2);
  EXPECT_EQ(channelDcb(table_, 2)->path, dir_ + "/" + TOKYO_CP932 + ".kml");
  putBytes(table_, 2, 0, StringValue("<kml/>"));
  EXPECT_TRUE(raises([&] { killFile(table_, TOKYO_CP932 + ".kml"); }, ERR_ALREADY_OPEN, LOC_KILL_OPEN));
  closeChannels(table_, {});
  EXPECT_EQ(readBytes(TOKYO_UTF8 + ".kml"), "<kml/>");
  EXPECT_FALSE(exists(TOKYO_CP932 + ".kml"));
  EXPECT_TRUE(raises([&] { openChannel(table_, TOKYO_CP932 + ".kml", 9, 3, 2); }, ERR_FILE_EXISTS, LOC_OPEN_FILE));
  killFile(table_, TOKYO_CP932 + ".kml");
  EXPECT_FALSE(exists(TOKYO_UTF8 + ".kml"));
}

TEST_F(LocaleNamedFiles, ANameTheFileSystemCannotSpellIsRefusedNotChanged) {
  TILEKML_NEEDS_CP932();
  LocaleFileNames latin("ISO-8859-1");
  table_.nameEncoding = &latin;
  EXPECT_TRUE(raises([&] { openChannel(table_, TOKYO_CP932 + ".kml", 9, 3, 2); }, ERR_BAD_FILE_NAME, LOC_OPEN_FILE));
  EXPECT_TRUE(raises([&] { killFile(table_, TOKYO_CP932 + ".kml"); }, ERR_FILE_NOT_FOUND, LOC_KILL_MISSING));
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "no file under any other name";
}

// Three directories of 30 kana each: 61 bytes a level in code page 932, 91
// in UTF-8, so a full path of 259 of the tool's bytes is some 350 bytes
// long on the file system. The limit counts the tool's bytes.
TEST_F(LocaleNamedFiles, TheFullPathLimitCountsTheToolsBytes) {
  TILEKML_NEEDS_CP932();
  std::string kanaUtf8;
  for (int i = 0; i < 30; ++i) kanaUtf8 += "あ";
  const std::string kanaCp932 = testing::cp932(kanaUtf8);
  ASSERT_EQ(kanaCp932.size(), 60u);
  std::string systemDirectory = kanaUtf8 + "/" + kanaUtf8 + "/" + kanaUtf8;
  std::string toolDirectory = kanaCp932 + "/" + kanaCp932 + "/" + kanaCp932;
  ASSERT_TRUE(std::filesystem::create_directories(systemDirectory));
  const std::size_t used = dir_.size() + 1 + toolDirectory.size() + 1;
  ASSERT_LT(used, 259u) << "temporary directory too long";
  const std::string fits(259 - used, 'f');
  const std::string over(260 - used, 'o');

  openChannel(table_, toolDirectory + "/" + fits, 10, 0, 1);
  EXPECT_EQ(channelDcb(table_, 1)->path.size(), 259u);
  EXPECT_TRUE(exists(systemDirectory + "/" + fits));
  EXPECT_TRUE(
      raises([&] { openChannel(table_, toolDirectory + "/" + over, 10, 0, 2); }, ERR_BAD_FILE_NAME, LOC_OPEN_FILE));
  EXPECT_FALSE(exists(systemDirectory + "/" + over));
}

}  // namespace
}  // namespace tilekml
