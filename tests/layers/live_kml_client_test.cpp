// The live document and its KMZ as a real KML client reads them: libkml
// gets back every overlay with its name, image address, boxes, Lod and
// drawing order, the folders and the credit.
#include <gtest/gtest.h>

#include <kml/dom.h>
#include <kml/engine/kmz_file.h>

#include <cmath>
#include <memory>

#include "layers/hand_derived_tiles.h"
#include "layers/live_document.h"
#include "layers/package_writer.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

const std::string GSI = "https://cyberjapandata.gsi.go.jp";
const GeoPoint CENTRE{35.675, 139.75};

// The standard inverse, written out here on its own.
double longitudeOf(int z, std::int64_t x) {
  return static_cast<double>(static_cast<long double>(x) / std::pow(2.0L, z) * 360.0L - 180.0L);
}
double latitudeOf(int z, std::int64_t y) {
  const long double pi = 3.141592653589793238462643383279502884L;
  long double t = pi * (1.0L - 2.0L * static_cast<long double>(y) / std::pow(2.0L, z));
  return static_cast<double>(std::atan(std::sinh(t)) * 180.0L / pi);
}

kmldom::DocumentPtr parseDocument(const std::string& kml) {
  std::string errors;
  kmldom::ElementPtr root = kmldom::Parse(kml, &errors);
  EXPECT_TRUE(root) << errors;
  kmldom::KmlPtr top = kmldom::AsKml(root);
  return top ? kmldom::AsDocument(top->get_feature()) : nullptr;
}

LivePlan planFor(const HandCase& c, const char* layers, const ZoomChoice& zoom = {}) {
  auto plan = planLayers(areaOfClassicWindow(c.south, c.west, c.north, c.east), parseLayerList(layers).value(), zoom);
  EXPECT_TRUE(plan.ok()) << plan.refusal().message;
  return plan.ok() ? plan.value() : LivePlan{};
}

int listItemType(const kmldom::FeaturePtr& feature) {
  kmldom::StylePtr style = kmldom::AsStyle(feature->get_styleselector());
  if (!style || !style->has_liststyle()) return -1;
  return style->get_liststyle()->get_listitemtype();
}

void expectBox(const kmldom::AbstractLatLonBoxPtr& box, int z, std::int64_t x, std::int64_t y,
               const std::string& what) {
  ASSERT_TRUE(box) << what;
  EXPECT_NEAR(box->get_north(), latitudeOf(z, y), 1e-9) << what;
  EXPECT_NEAR(box->get_south(), latitudeOf(z, y + 1), 1e-9) << what;
  EXPECT_NEAR(box->get_east(), longitudeOf(z, x + 1), 1e-9) << what;
  EXPECT_NEAR(box->get_west(), longitudeOf(z, x), 1e-9) << what;
}

// One level's folder: the overlays column by column from the west, each
// column from the north, exactly the tiles x0..x1 by y0..y1.
void expectLevel(const kmldom::FolderPtr& folder, const TileLayer& layer, const TileRange& tiles, double minLod,
                 double maxLod) {
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->get_name(), "ズームレベル " + std::to_string(tiles.zoom));
  EXPECT_EQ(listItemType(folder), kmldom::LISTITEMTYPE_CHECKHIDECHILDREN);
  const int z = tiles.zoom;
  std::size_t i = 0;
  for (std::int64_t x = tiles.xFirst; x <= tiles.xLast; ++x) {
    for (std::int64_t y = tiles.yFirst; y <= tiles.yLast; ++y, ++i) {
      ASSERT_LT(i, folder->get_feature_array_size());
      kmldom::GroundOverlayPtr overlay = kmldom::AsGroundOverlay(folder->get_feature_array_at(i));
      ASSERT_TRUE(overlay);
      const std::string tile = std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
      EXPECT_EQ(overlay->get_name(), tile);
      EXPECT_EQ(overlay->get_icon()->get_href(),
                GSI + "/xyz/" + std::string(layer.id) + "/" + tile + "." + std::string(layer.extension));
      EXPECT_EQ(overlay->get_draworder(), z) << tile;
      expectBox(overlay->get_latlonbox(), z, x, y, tile);
      ASSERT_TRUE(overlay->has_region()) << tile;
      expectBox(overlay->get_region()->get_latlonaltbox(), z, x, y, tile + " region");
      ASSERT_TRUE(overlay->get_region()->has_lod()) << tile;
      EXPECT_EQ(overlay->get_region()->get_lod()->get_minlodpixels(), minLod) << tile;
      EXPECT_EQ(overlay->get_region()->get_lod()->get_maxlodpixels(), maxLod) << tile;
    }
  }
  EXPECT_EQ(i, folder->get_feature_array_size());
}

// A layer's folder: its levels coarsest first, the coarsest drawn however
// far and however close (no Lod bounds), the finest however close (no
// upper bound), the others in between.
void expectLayer(const kmldom::FolderPtr& folder, const LayerPlan& layer) {
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->get_name(), std::string(layer.layer->title));
  ASSERT_EQ(folder->get_feature_array_size(), layer.levels.size());
  for (std::size_t i = 0; i < layer.levels.size(); ++i) {
    const double minLod = i == 0 ? 0 : 128;
    const double maxLod = i == 0 || i + 1 == layer.levels.size() ? -1 : 512;
    expectLevel(kmldom::AsFolder(folder->get_feature_array_at(i)), *layer.layer, layer.levels[i].bounds, minLod,
                maxLod);
  }
}

TEST(LiveKmlClient, EveryOverlayComesBackAsTheHandDerivedTiles) {
  for (const HandCase& c : HAND_DERIVED_TILES) {
    SCOPED_TRACE(c.where);
    const LivePlan plan = planFor(c, "std");
    ASSERT_EQ(plan.layers.size(), 1u);
    const LayerPlan& layer = plan.layers[0];
    ASSERT_EQ(layer.levels.front().zoom, c.overview);
    ASSERT_EQ(layer.levels.back().zoom, 16);
    // The plan's levels are those worked out by hand, wherever the table
    // has the level.
    for (const HandLevel& hand : c.levels) {
      if (hand.zoom < c.overview || hand.zoom > 16) continue;
      const TileRange& tiles = layer.levels[static_cast<std::size_t>(hand.zoom - c.overview)].bounds;
      EXPECT_EQ((std::vector<std::int64_t>{tiles.xFirst, tiles.xLast, tiles.yFirst, tiles.yLast}),
                (std::vector<std::int64_t>{hand.xFirst, hand.xLast, hand.yFirst, hand.yLast}))
          << "z" << hand.zoom;
    }
    kmldom::DocumentPtr document = parseDocument(liveDocument(plan, GSI, CENTRE));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->get_feature_array_size(), 1u);
    expectLayer(kmldom::AsFolder(document->get_feature_array_at(0)), layer);
  }
}

TEST(LiveKmlClient, DocumentCarriesGsisCredit) {
  kmldom::DocumentPtr document = parseDocument(liveDocument(planFor(HAND_DERIVED_TILES[0], "std"), GSI, CENTRE));
  ASSERT_TRUE(document);
  EXPECT_EQ(document->get_name(), "標準地図 35.67500, 139.75000");
  // 35.675 typed is read in single precision, 35.674999237060546875.
  kmldom::DocumentPtr typed =
      parseDocument(liveDocument(planFor(HAND_DERIVED_TILES[0], "std"), GSI, GeoPoint{35.674999237060546875, 139.75}));
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->get_name(), "標準地図 35.67500, 139.75000");
  const std::string list = "https://maps.gsi.go.jp/development/ichiran.html";
  ASSERT_TRUE(document->has_snippet());
  for (const std::string& text : {document->get_snippet()->get_text(), document->get_description()}) {
    EXPECT_NE(text.find("出典：国土地理院"), std::string::npos) << text;
    EXPECT_NE(text.find("標準地図"), std::string::npos) << text;
  }
  EXPECT_NE(document->get_description().find(list), std::string::npos);
  ASSERT_TRUE(document->has_atomauthor());
  EXPECT_EQ(document->get_atomauthor()->get_name(), "国土地理院");
  ASSERT_TRUE(document->has_atomlink());
  EXPECT_EQ(document->get_atomlink()->get_href(), list);
}

TEST(LiveKmlClient, SeveralLayersAreARadioFolderShowingTheFirst) {
  const LivePlan plan = planFor(HAND_DERIVED_TILES[0], "std,pale");
  kmldom::DocumentPtr document = parseDocument(liveDocument(plan, GSI, CENTRE));
  ASSERT_TRUE(document);
  EXPECT_NE(document->get_name().find("標準地図、淡色地図"), std::string::npos) << document->get_name();
  ASSERT_EQ(document->get_feature_array_size(), 1u);
  kmldom::FolderPtr radio = kmldom::AsFolder(document->get_feature_array_at(0));
  ASSERT_TRUE(radio);
  EXPECT_EQ(listItemType(radio), kmldom::LISTITEMTYPE_RADIOFOLDER);
  ASSERT_EQ(radio->get_feature_array_size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    kmldom::FolderPtr layer = kmldom::AsFolder(radio->get_feature_array_at(i));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->get_visibility(), i == 0);
    expectLayer(layer, plan.layers[i]);
  }
}

TEST(LiveKmlClient, ExactLevelsGiveOneFolderEach) {
  const LivePlan plan = planFor(HAND_DERIVED_TILES[5], "blank", {ZoomChoice::Kind::RANGE, 13, 14});
  kmldom::DocumentPtr document = parseDocument(liveDocument(plan, GSI, CENTRE));
  ASSERT_TRUE(document);
  kmldom::FolderPtr layer = kmldom::AsFolder(document->get_feature_array_at(0));
  expectLayer(layer, plan.layers[0]);
  EXPECT_EQ(layer->get_feature_array_size(), 2u);
}

TEST(LiveKmlClient, KmzHoldsTheDocumentAsDocKml) {
  const std::string kml = liveDocument(planFor(HAND_DERIVED_TILES[0], "std,pale"), GSI, CENTRE);
  tilekml::testing::TempDir dir;
  const OutputPackage package{&KMZ_ARCHIVE, [&kml](EntrySink& sink) {
                                return putEntry(sink, {"doc.kml", Compression::DEFLATE, 0}, kml);
                              }};
  Result<> written = writePackage(dir.file("live.kmz"), package);
  ASSERT_TRUE(written.ok()) << written.refusal().message;
  const std::string kmz = tilekml::testing::readFile(dir.file("live.kmz"));
  ASSERT_TRUE(kmlengine::KmzFile::IsKmz(kmz));
  std::unique_ptr<kmlengine::KmzFile> file(kmlengine::KmzFile::OpenFromString(kmz));
  ASSERT_TRUE(file);
  std::string read, path;
  ASSERT_TRUE(file->ReadKmlAndGetPath(&read, &path));
  EXPECT_EQ(path, "doc.kml");
  EXPECT_EQ(read, kml);
}

}  // namespace
}  // namespace tilekml::layers
