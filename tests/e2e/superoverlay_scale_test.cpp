// Super-overlays of a whole region in little memory: the Kantō plain as a
// KMZ of some 50,000 tiles and, at one level more, as a directory of some
// 197,000 documents (more than a zip without its 64-bit extension holds),
// each entry written and the tool's peak resident memory under 64 MiB.
// Memory figures mean nothing under the sanitizers, whose shadow memory is
// counted as the tool's: these run in the plain build only.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "e2e/tile_keys.h"
#include "support/binary_run.h"
#include "support/kml_features.h"
#include "support/kmz_reader.h"

namespace tilekml {
namespace {

using namespace testing;
using layers::HandLevel;

constexpr long MEMORY_LIMIT_KIB = 64 * 1024;

const std::string KANTO = "35.0,138.5,36.5,140.9";

// The box's tiles, worked out with Python's mpmath as in the box runs'
// test: columns floor(n (west + 180) / 360) .. ceil(n (east + 180) / 360) - 1
// and rows from the north edge's floor(n (1 - ln(tan(lat) + sec(lat)) / pi)
// / 2) to the south edge's ceiling less one, n = 2^z.
const std::vector<HandLevel> KANTO_LEVELS = {
    {11, 1811, 1825, 800, 811},        // 180 tiles
    {12, 3623, 3651, 1601, 1622},      // 638
    {13, 7247, 7302, 3202, 3244},      // 2,408
    {14, 14495, 14604, 6405, 6489},    // 9,350
    {15, 28990, 29209, 12811, 12979},  // 37,180
    {16, 57981, 58418, 25622, 25958},  // 147,606
};

std::vector<HandLevel> kantoUpTo(int finest) {
  std::vector<HandLevel> levels;
  for (const HandLevel& level : KANTO_LEVELS) {
    if (level.zoom <= finest) levels.push_back(level);
  }
  return levels;
}

std::string levelLines(const std::vector<HandLevel>& levels) {
  std::string text;
  for (const HandLevel& level : levels) {
    const std::int64_t tiles = (level.xLast - level.xFirst + 1) * (level.yLast - level.yFirst + 1);
    text += "標準地図 std ズーム " + std::to_string(level.zoom) + ": " + std::to_string(tiles) + "枚\r\n";
  }
  return text;
}

// doc.kml and the document of every tile below the coarsest level.
std::set<std::string> entriesOf(const std::vector<HandLevel>& levels) {
  std::set<std::string> names = {"doc.kml"};
  for (const TileKey& tile : tilesOfLevels("std", {levels.begin() + 1, levels.end()})) {
    names.insert("std/" + std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y) +
                 ".kml");
  }
  return names;
}

BinaryResult runKanto(const TempDir& dir, const std::string& zoom, const std::string& name) {
  BinaryRun run = utf8RunIn(dir, {"--layer", "std", "--superoverlay", "--bbox", KANTO, "--zoom", zoom, name});
  run.limit = std::chrono::minutes(10);  // hundreds of thousands of files on a busy machine
  return runBinary(run);
}

TEST(SuperoverlayScale, TheKantoPlainAsAKmzInLittleMemory) {
  if (!peakMemoryIsMeasured()) GTEST_SKIP() << "peak memory is measured in the plain build only";
  TempDir dir;
  BinaryResult run = runKanto(dir, "11-15", "kanto");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<HandLevel> levels = kantoUpTo(15);
  EXPECT_EQ(run.out, levelLines(levels) + "書き出し: kanto.kmz\r\n");
  EXPECT_LT(run.peakResidentKiB, MEMORY_LIMIT_KIB);
  RecordProperty("peakResidentKiB", static_cast<int>(run.peakResidentKiB));

  std::string error;
  const std::vector<KmzEntry> entries = readKmz(dir.file("kanto.kmz"), error);
  ASSERT_FALSE(entries.empty()) << error;
  EXPECT_EQ(entries.front().name, "doc.kml");
  std::set<std::string> names;
  for (const KmzEntry& entry : entries) EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " twice";
  const std::set<std::string> expected = entriesOf(levels);
  EXPECT_EQ(expected.size(), 1u + 638 + 2408 + 9350 + 37180);
  EXPECT_EQ(names, expected);
}

// Beyond 65,535 entries the same tree is a directory, put in place whole:
// every document is there, nothing else is left beside it, and the links
// from doc.kml down one branch lead to documents that read.
TEST(SuperoverlayScale, TheKantoPlainAsADirectoryInLittleMemory) {
  if (!peakMemoryIsMeasured()) GTEST_SKIP() << "peak memory is measured in the plain build only";
  TempDir dir;
  BinaryResult run = runKanto(dir, "11-16", "kanto");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<HandLevel> levels = kantoUpTo(16);
  const std::set<std::string> expected = entriesOf(levels);
  ASSERT_EQ(expected.size(), 1u + 638 + 2408 + 9350 + 37180 + 147606);
  EXPECT_EQ(run.out, levelLines(levels) + "スーパーオーバーレイの文書 " + std::to_string(expected.size()) +
                         " 件: KMZ には多すぎるため、ディレクトリに書き出し: kanto/\r\n書き出し: kanto\r\n");
  EXPECT_LT(run.peakResidentKiB, MEMORY_LIMIT_KIB);
  RecordProperty("peakResidentKiB", static_cast<int>(run.peakResidentKiB));

  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{".machine", ".user", "kanto"}));
  const std::filesystem::path root = dir.file("kanto");
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(root).string());
  }
  EXPECT_EQ(files, expected);

  std::string document = "doc.kml";
  for (int depth = 0; depth < static_cast<int>(levels.size()); ++depth) {
    SCOPED_TRACE(document);
    const KmlFeatures features = readKmlFeatures(readFile((root / document).string()));
    ASSERT_TRUE(features.parsed) << features.errors;
    if (features.links.empty()) {
      EXPECT_EQ(tileOfPath(document)->z, 16) << "only the finest tiles have no children";
      break;
    }
    document = resolveHref(document, features.links.back().href);
    ASSERT_TRUE(files.contains(document)) << document;
  }
}

}  // namespace
}  // namespace tilekml
