// Temporaries left by killed runs are removed by the next run into the
// directory; those of a running writer, and everything else, stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "layers/left_temporaries.h"
#include "layers/new_file.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

std::set<std::string> entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void cleanIn(const TempDir& dir) {
  Descriptor directory(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(directory.valid());
  removeLeftTemporaries(directory.get());
}

TEST(LeftTemporaries, NamesOnlyTheToolMakes) {
  struct Row {
    std::string name;
    bool temporary;
  };
  const Row ROWS[] = {
      {temporaryName(TEMPORARY_FILE_SUFFIX), true}, {temporaryName(TEMPORARY_DIRECTORY_SUFFIX), true},
      {".tilekml-0123456789ab.tmp", true},          {".tilekml-0123456789AB.tmp", false},  // upper case is not ours
      {".tilekml-0123456789a.tmp", false},                                                 // one digit short
      {".tilekml-0123456789abc.tmp", false},        {".tilekml-0123456789ab.tmp.bak", false},
      {"tilekml-0123456789ab.tmp", false},          {"tokyo.kml", false},
  };
  for (const Row& row : ROWS) EXPECT_EQ(isTemporaryName(row.name), row.temporary) << row.name;
}

TEST(LeftTemporaries, UnlockedOnesGoAndEverythingElseStays) {
  TempDir dir;
  writeFile(dir.file(".tilekml-00000000000a.tmp"), "left by a killed run");
  ASSERT_EQ(::mkdir(dir.file(".tilekml-00000000000b.tmp.d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file(".tilekml-00000000000b.tmp.d/16").c_str(), 0755), 0);
  writeFile(dir.file(".tilekml-00000000000b.tmp.d/lock"), "");
  writeFile(dir.file(".tilekml-00000000000b.tmp.d/16/1.kml"), "x");
  writeFile(dir.file("tokyo.kml"), "a user's file");
  writeFile(dir.file(".tilekml-notours.tmp"), "a user's file");
  ASSERT_EQ(::symlink("tokyo.kml", dir.file(".tilekml-00000000000c.tmp").c_str()), 0);

  cleanIn(dir);
  EXPECT_EQ(entries(dir.path()),
            (std::set<std::string>{"tokyo.kml", ".tilekml-notours.tmp", ".tilekml-00000000000c.tmp"}))
      << "a link is never followed nor taken for a temporary of ours";
}

TEST(LeftTemporaries, ARunningWritersTemporaryStays) {
  TempDir dir;
  Result<NewFile> file = NewFile::create(dir.file("out.kml"), TemporaryFile::HIDDEN_NAME);
  ASSERT_TRUE(file.ok()) << file.refusal().message;
  Result<NewDirectory> tree = NewDirectory::create(dir.file("tree"));
  ASSERT_TRUE(tree.ok()) << tree.refusal().message;
  const std::set<std::string> during = entries(dir.path());
  ASSERT_EQ(during.size(), 2u);

  cleanIn(dir);  // another open of the same files, as another run makes
  EXPECT_EQ(entries(dir.path()), during);

  ASSERT_TRUE(file.value().place().ok());
  ASSERT_TRUE(tree.value().place().ok());
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"out.kml", "tree"}));
  EXPECT_TRUE(entries(dir.file("tree")).empty()) << "the lock served the temporary only";
}

}  // namespace
}  // namespace tilekml::layers
