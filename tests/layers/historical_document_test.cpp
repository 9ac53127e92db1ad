// Documents of the photos of past years, as a KML client reads them: each
// series' folder carries its period, the series stand side by side in one
// folder that is not a radio folder, and the timeless layers keep theirs.
#include <gtest/gtest.h>
#include <kml/dom.h>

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
const HandCase& TOKYO = HAND_DERIVED_TILES[0];

Result<LivePlan> planOf(const char* layers, int first, int last) {
  return planLayers(areaOfClassicWindow(TOKYO.south, TOKYO.west, TOKYO.north, TOKYO.east),
                    parseLayerList(layers).value(), ZoomChoice{ZoomChoice::Kind::RANGE, first, last});
}

kmldom::DocumentPtr parsed(const std::string& kml) {
  std::string errors;
  kmldom::KmlPtr root = kmldom::AsKml(kmldom::Parse(kml, &errors));
  EXPECT_TRUE(root) << errors;
  return root ? kmldom::AsDocument(root->get_feature()) : nullptr;
}

kmldom::FolderPtr folderAt(const kmldom::ContainerPtr& parent, std::size_t i) {
  return kmldom::AsFolder(parent->get_feature_array_at(i));
}

int listItemType(const kmldom::FeaturePtr& feature) {
  kmldom::StylePtr style = kmldom::AsStyle(feature->get_styleselector());
  return style && style->has_liststyle() ? style->get_liststyle()->get_listitemtype() : -1;
}

// The folder's period as begin and end texts; empty when it has none.
std::pair<std::string, std::string> periodOf(const kmldom::FeaturePtr& feature) {
  kmldom::TimeSpanPtr span = kmldom::AsTimeSpan(feature->get_timeprimitive());
  if (!span) return {};
  return {span->get_begin(), span->get_end()};
}

// Every overlay of a layer folder (folders of levels below it).
std::vector<kmldom::GroundOverlayPtr> overlaysOf(const kmldom::FolderPtr& layer) {
  std::vector<kmldom::GroundOverlayPtr> overlays;
  for (std::size_t i = 0; i < layer->get_feature_array_size(); ++i) {
    kmldom::FolderPtr level = folderAt(layer, i);
    for (std::size_t j = 0; j < level->get_feature_array_size(); ++j) {
      overlays.push_back(kmldom::AsGroundOverlay(level->get_feature_array_at(j)));
    }
  }
  return overlays;
}

TEST(HistoricalDocument, ASeriesFolderCarriesItsPeriodAndItsImagesAreJpeg) {
  Result<LivePlan> plan = planOf("gazo1", 12, 14);
  ASSERT_TRUE(plan.ok()) << plan.refusal().message;
  kmldom::DocumentPtr document = parsed(liveDocument(plan.value(), GSI, {35.675, 139.75}));
  ASSERT_TRUE(document);
  ASSERT_EQ(document->get_feature_array_size(), 1u);
  kmldom::FolderPtr layer = folderAt(document, 0);
  EXPECT_EQ(periodOf(layer), std::make_pair(std::string("1974-01-01"), std::string("1978-12-31")));
  for (const kmldom::GroundOverlayPtr& overlay : overlaysOf(layer)) {
    EXPECT_FALSE(overlay->has_timeprimitive()) << "the overlays inherit their folder's period";
    const std::string href = overlay->get_icon()->get_href();
    EXPECT_TRUE(href.starts_with(GSI + "/xyz/gazo1/") && href.ends_with(".jpg")) << href;
    // Above every timeless layer: the zoom plus 20.
    const int zoom = std::atoi(overlay->get_name().c_str());
    EXPECT_EQ(overlay->get_draworder(), zoom + 20) << overlay->get_name();
  }
}

TEST(HistoricalDocument, LevelsOutsideASeriesRangeAreRefused) {
  Result<LivePlan> plan = planOf("gazo1", 5, 8);
  ASSERT_FALSE(plan.ok());
  EXPECT_NE(plan.refusal().message.find("gazo1"), std::string::npos) << plan.refusal().message;
}

TEST(HistoricalDocument, SeriesStandSideBySideBesideTheTimelessLayers) {
  Result<LivePlan> plan = planOf("ort_USA10,gazo1,std", 13, 14);
  ASSERT_TRUE(plan.ok()) << plan.refusal().message;
  const std::string kml = liveDocument(plan.value(), GSI, {35.675, 139.75});
  kmldom::DocumentPtr document = parsed(kml);
  ASSERT_TRUE(document);
  ASSERT_EQ(document->get_feature_array_size(), 2u);

  kmldom::FolderPtr timeless = folderAt(document, 0);
  EXPECT_EQ(listItemType(timeless), kmldom::LISTITEMTYPE_RADIOFOLDER);
  ASSERT_EQ(timeless->get_feature_array_size(), 1u);
  EXPECT_EQ(folderAt(timeless, 0)->get_name(), "標準地図");
  EXPECT_TRUE(periodOf(folderAt(timeless, 0)).first.empty());

  kmldom::FolderPtr photos = folderAt(document, 1);
  EXPECT_EQ(photos->get_name(), "年代別の写真");
  EXPECT_NE(listItemType(photos), kmldom::LISTITEMTYPE_RADIOFOLDER);
  ASSERT_EQ(photos->get_feature_array_size(), 2u);
  const std::pair<std::string, std::string> periods[] = {{"1945-01-01", "1950-12-31"}, {"1974-01-01", "1978-12-31"}};
  for (std::size_t i = 0; i < 2; ++i) {
    kmldom::FolderPtr series = folderAt(photos, i);
    EXPECT_TRUE(series->get_visibility()) << series->get_name();
    EXPECT_EQ(periodOf(series), periods[i]) << series->get_name();
  }

  ASSERT_EQ(std::system("command -v xmllint >/dev/null"), 0) << "xmllint (libxml2-utils) is needed";
  TempDir dir;
  writeFile(dir.file("photos.kml"), kml);
  std::string command = "xmllint --nonet --noout --schema " + std::string(TILEKML_SCHEMA_DIR) + "ogckml22.xsd " +
                        dir.file("photos.kml") + " 2>" + dir.file("lint.txt");
  EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("lint.txt"));
}

}  // namespace
}  // namespace tilekml::layers
