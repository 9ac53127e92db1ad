// The live document as a KML 2.2 validator sees it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "layers/hand_derived_tiles.h"
#include "layers/live_document.h"
#include "layers/xml_text.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

const std::string GSI = "https://cyberjapandata.gsi.go.jp";

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string documentFor(const HandCase& c, const char* layers, std::string_view server = GSI) {
  auto plan =
      planLayers(areaOfClassicWindow(c.south, c.west, c.north, c.east), parseLayerList(layers).value(), ZoomChoice{});
  EXPECT_TRUE(plan.ok()) << plan.refusal().message;
  return liveDocument(plan.value(), server, {35.675, 139.75});
}

TEST(LiveDocument, ValidatesAgainstTheKmlSchema) {
  ASSERT_EQ(std::system("command -v xmllint >/dev/null"), 0) << "xmllint (libxml2-utils) is needed";
  struct Row {
    const HandCase* area;
    const char* layers;
    std::string server;
  };
  const Row ROWS[] = {
      {&HAND_DERIVED_TILES[0], "std", GSI},
      {&HAND_DERIVED_TILES[0], "std,pale,seamlessphoto", GSI},
      {&HAND_DERIVED_TILES[4], "english", "http://localhost:8080"},
      {&HAND_DERIVED_TILES[7], "hillshademap", GSI},
  };
  for (const Row& row : ROWS) {
    TempDir dir;
    writeFile(dir.file("live.kml"), documentFor(*row.area, row.layers, row.server));
    std::string command = "xmllint --nonet --noout --schema " + std::string(TILEKML_SCHEMA_DIR) + "ogckml22.xsd " +
                          dir.file("live.kml") + " 2>" + dir.file("lint.txt");
    EXPECT_EQ(std::system(command.c_str()), 0) << row.layers << "\n" << readFile(dir.file("lint.txt"));
  }
}

TEST(LiveDocument, SeamlessPhotoTilesAreJpegAndOthersPng) {
  const std::string photo = documentFor(HAND_DERIVED_TILES[0], "seamlessphoto");
  EXPECT_NE(photo.find("<href>" + GSI + "/xyz/seamlessphoto/16/58192/25798.jpg</href>"), std::string::npos);
  EXPECT_EQ(photo.find(".png<"), std::string::npos);
  const std::string map = documentFor(HAND_DERIVED_TILES[0], "relief");
  EXPECT_NE(map.find("<href>" + GSI + "/xyz/relief/15/29096/12899.png</href>"), std::string::npos);
  EXPECT_EQ(map.find(".jpg<"), std::string::npos);
}

// The notices GSI's tile list asks for beside 「出典：国土地理院」, as the
// list gives them, in the document's description for the levels written.
TEST(LiveDocument, CarriesTheNoticesOfTheLevelsItHolds) {
  const std::string gebco = "The bathymetric contours are derived from those contained within the GEBCO Digital Atlas";
  const std::string permit = "海上保安庁許可第292502号（水路業務法第25条に基づく類似刊行物）";
  const std::string vmap0 =
      "Shoreline data is derived from: United States. National Imagery and Mapping Agency. \"Vector Map Level 0 "
      "(VMAP0).\" Bethesda, MD: Denver, CO: The Agency; USGS Information Services, 1997.";
  const std::string relief = "海域部は海上保安庁海洋情報部の資料を使用して作成";
  struct Row {
    const char* layer;
    int first, last;
    std::vector<std::string> holds;
    std::vector<std::string> lacks;
  };
  const Row ROWS[] = {
      {"std", 5, 8, {gebco, permit, vmap0}, {relief}}, {"std", 8, 10, {gebco, permit, vmap0}, {}},
      {"std", 9, 16, {}, {gebco, permit, vmap0}},      {"pale", 5, 8, {vmap0}, {gebco, permit}},
      {"pale", 9, 14, {}, {gebco, permit, vmap0}},     {"relief", 5, 12, {relief}, {gebco, permit, vmap0}},
  };
  for (const Row& row : ROWS) {
    auto plan = planLayers(areaOfClassicWindow(HAND_DERIVED_TILES[0].south, HAND_DERIVED_TILES[0].west,
                                               HAND_DERIVED_TILES[0].north, HAND_DERIVED_TILES[0].east),
                           parseLayerList(row.layer).value(), ZoomChoice{ZoomChoice::Kind::RANGE, row.first, row.last});
    ASSERT_TRUE(plan.ok()) << plan.refusal().message;
    const std::string kml = liveDocument(plan.value(), GSI, {35.675, 139.75});
    const std::size_t start = kml.find("<description>");
    const std::string description = kml.substr(start, kml.find("</description>") - start);
    const std::string where = std::string(row.layer) + " " + std::to_string(row.first) + "-" + std::to_string(row.last);
    std::string escaped;
    for (const std::string& text : row.holds) {
      escaped.clear();
      appendEscaped(escaped, text);
      EXPECT_EQ(occurrences(description, escaped), 1u) << where << ": " << text;
    }
    for (const std::string& text : row.lacks) {
      escaped.clear();
      appendEscaped(escaped, text);
      EXPECT_EQ(occurrences(description, escaped), 0u) << where << ": " << text;
    }
    EXPECT_NE(description.find("出典：国土地理院"), std::string::npos) << where;
  }
}

}  // namespace
}  // namespace tilekml::layers
