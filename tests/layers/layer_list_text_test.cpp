// The --list-layers text: one tab-separated line a layer.
#include <gtest/gtest.h>

#include <sstream>

#include "layers/layer_list_text.h"

namespace tilekml::layers {
namespace {

TEST(LayerListText, OneLineALayerWithTitleRangeTypeAndPeriod) {
  struct Row {
    const char* id;
    const char* line;
  };
  const Row ROWS[] = {
      {"std", "std\t標準地図\t2-18\tpng\t-"},
      {"seamlessphoto", "seamlessphoto\t全国最新写真（シームレス）\t2-18\tjpg\t-"},
      {"gazo1", "gazo1\t年代別の写真 1974年～1978年\t10-17\tjpg\t1974-1978"},
      {"ort_1928", "ort_1928\t年代別の写真 1928年頃\t13-18\tpng\t1928"},
      {"nendophoto2020", "nendophoto2020\t年度別写真（2007年以降） 2020年\t14-18\tpng\t2020"},
  };
  for (const Row& row : ROWS) EXPECT_EQ(layerListLine(*findTileLayer(row.id)), row.line);
}

TEST(LayerListText, EveryLayerInTableOrder) {
  std::istringstream text(layerListText());
  std::string line;
  for (const TileLayer& layer : tileLayers()) {
    ASSERT_TRUE(std::getline(text, line)) << layer.id;
    EXPECT_EQ(line, layerListLine(layer));
  }
  EXPECT_FALSE(std::getline(text, line)) << "more lines than layers: " << line;
  EXPECT_EQ(layerListText().back(), '\n');
}

}  // namespace
}  // namespace tilekml::layers
