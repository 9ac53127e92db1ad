#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "errors/value_store.h"
#include "store_fixture.h"

namespace tilekml {
namespace {

using namespace std::string_literals;

class ValueStore : public StoreFixture {
 protected:
  std::string keyFile() const { return roots.userRoot + std::string(ERROR_KEY_FILE); }
};

TEST_F(ValueStore, EveryByteAndBothTypesReadBack) {
  const std::vector<StoredValue> values = {
      textValue("ODD", "a\0b\xff\n\\x41 \r\x81\x5c"s),
      textValue("EMPTY", ""),
      textValue("NUL", "\0"s),
      textValue("TRAILING BLANKS ", "x  "),
      numberValue("ZERO", 0),
      numberValue("MAX", 0xFFFFFFFF),
      textValue("back\\slash\x01", "\x93\xc6"),
  };
  ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY, values));
  EXPECT_EQ(readValues(roots.userRoot, ERROR_KEY), values);
  EXPECT_EQ(values[0].storedLength(), values[0].text.size() + 1);
}

TEST_F(ValueStore, WritesOverwriteTheirValuesAndKeepTheRest) {
  ASSERT_TRUE(
      writeValues(roots.userRoot, ERROR_KEY, {numberValue("A", 1), textValue("B", "old"), textValue("C", "c")}));
  ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY,
                          {textValue("B", "new"), textValue("A", "now a text"), numberValue("D", 4)}));
  const std::vector<StoredValue> expected = {textValue("A", "now a text"), textValue("B", "new"), textValue("C", "c"),
                                             numberValue("D", 4)};
  EXPECT_EQ(readValues(roots.userRoot, ERROR_KEY), expected);
}

// The form the README tells a user to write by hand.
TEST_F(ValueStore, FileHasTheDocumentedForm) {
  ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY,
                          {textValue("MODL", "TILEKML"), numberValue("LINE", 227), textValue("MODE", MODE_TEXT)}));
  EXPECT_EQ(readFile(keyFile()),
            "tilekml-values 1\n"
            "MODL text TILEKML\\x00\n"
            "LINE u32 227\n"
            "MODE text \\x93\\xC6\\x97\\xA7\\x8C^\\x00\n");

  struct stat status {};
  ASSERT_EQ(::stat(keyFile().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  for (std::filesystem::path level = std::filesystem::path(keyFile()).parent_path();
       level != std::filesystem::path(base); level = level.parent_path()) {
    ASSERT_EQ(::stat(level.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << level;
  }
  // The temporary file is gone; the writers' lock stays.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(keyFile()).parent_path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{".values", ".values.lock"}));
}

TEST_F(ValueStore, HandWrittenFileReads) {
  writeFile(keyFile(),
            "tilekml-values 1\n"
            "# the message catalogue\n"
            "\n"
            "QRUN text /opt/tile kml/\n"
            "N u32 4294967295\n"
            "T text \\\\x\\x41\\xfF\n");
  const std::vector<StoredValue> expected = {textValue("QRUN", "/opt/tile kml/"), numberValue("N", 0xFFFFFFFF),
                                             textValue("T", "\\xA\xff")};
  EXPECT_EQ(readValues(roots.userRoot, ERROR_KEY), expected);
}

TEST_F(ValueStore, DamagedFileReadsAsEmptyAndIsReplaced) {
  const std::string header = "tilekml-values 1\n";
  const std::string damaged[] = {
      ""s,
      "\xff\xfe\0\x01 binary"s,
      "A u32 1\n"s,                    // no header
      "tilekml-values 2\nA u32 1\n"s,  // another format
      header + "A u32 1\nB u32 2",     // cut off inside the last line
      header + "A u32 4294967296\n",
      header + "A u32 -1\n",
      header + "A u32 \n",
      header + "A u32 0x10\n",
      header + "A int 1\n",
      header + "A text\n",
      header + " text x\n",
      header + "A text \\q\n",
      header + "A text \\x4\n",
      header + "A text ok\n" + std::string(64 * 1024, '#') + "\n",  // longer than a store file
  };
  for (const std::string& file : damaged) {
    writeFile(keyFile(), file);
    EXPECT_TRUE(readValues(roots.userRoot, ERROR_KEY).empty()) << file.substr(0, 40);
    ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY, {numberValue("B", 2)}));
    EXPECT_EQ(readValues(roots.userRoot, ERROR_KEY), std::vector{numberValue("B", 2)});
  }
  // Not a regular file: a FIFO would block a plain open for reading.
  std::filesystem::remove(keyFile());
  ASSERT_EQ(::mkfifo(keyFile().c_str(), 0600), 0);
  EXPECT_TRUE(readValues(roots.userRoot, ERROR_KEY).empty());
  ASSERT_TRUE(writeValues(roots.userRoot, ERROR_KEY, {numberValue("B", 2)}));
  EXPECT_EQ(readValues(roots.userRoot, ERROR_KEY), std::vector{numberValue("B", 2)});
}

TEST_F(ValueStore, KeyPathsOutsideTheRootAreRefused) {
  const std::string_view keys[] = {"..\\escape", "a\\..\\escape", "a\\\\b",  "",
                                   "a\\",        ".hidden",       "a/..\\b", "a\\.values"};
  for (std::string_view key : keys) {
    EXPECT_FALSE(writeValues(roots.userRoot, key, {numberValue("A", 1)})) << key;
    EXPECT_TRUE(readValues(roots.userRoot, key).empty()) << key;
  }
  EXPECT_FALSE(writeValues("", "a", {numberValue("A", 1)}));
  EXPECT_FALSE(std::filesystem::exists(roots.userRoot));
  EXPECT_FALSE(std::filesystem::exists(base + "/escape"));
}

TEST_F(ValueStore, UnwritableKeyLeavesNothing) {
  // A file where the key's directory would be.
  writeFile(roots.userRoot + "/Software", "not a directory");
  EXPECT_FALSE(writeValues(roots.userRoot, ERROR_KEY, {numberValue("A", 1)}));
  EXPECT_TRUE(readValues(roots.userRoot, ERROR_KEY).empty());
}

}  // namespace
}  // namespace tilekml
