// The live document as a KML 2.2 validator sees it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "layers/hand_derived_tiles.h"
#include "layers/live_document.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

const std::string GSI = "https://cyberjapandata.gsi.go.jp";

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

}  // namespace
}  // namespace tilekml::layers
