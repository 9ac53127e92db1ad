// The option values as typed: layer lists and zoom choices.
#include <gtest/gtest.h>

#include "layers/live_options.h"

namespace tilekml::layers {
namespace {

std::vector<std::string_view> idsOf(const std::vector<const TileLayer*>& layers) {
  std::vector<std::string_view> ids;
  for (const TileLayer* layer : layers) ids.push_back(layer->id);
  return ids;
}

TEST(LayerList, KnownIdsInTheOrderGiven) {
  auto one = parseLayerList("seamlessphoto");
  ASSERT_TRUE(one.ok()) << one.refusal().message;
  EXPECT_EQ(idsOf(one.value()), (std::vector<std::string_view>{"seamlessphoto"}));

  auto several = parseLayerList("pale,std,hillshademap");
  ASSERT_TRUE(several.ok()) << several.refusal().message;
  EXPECT_EQ(idsOf(several.value()), (std::vector<std::string_view>{"pale", "std", "hillshademap"}));
}

TEST(LayerList, PastPhotosAndThePhotosMarker) {
  auto chosen = parseLayerList("ort_USA10,gazo1,std,nendophoto2007");
  ASSERT_TRUE(chosen.ok()) << chosen.refusal().message;
  EXPECT_EQ(idsOf(chosen.value()), (std::vector<std::string_view>{"ort_USA10", "gazo1", "std", "nendophoto2007"}));

  auto marker = parseLayerList("std,photos");
  ASSERT_TRUE(marker.ok()) << marker.refusal().message;
  ASSERT_EQ(marker.value().size(), 2u);
  EXPECT_EQ(marker.value()[1], photosMarker());

  EXPECT_FALSE(parseLayerList("photos,photos").ok());
  EXPECT_FALSE(parseLayerList("nendophoto2006").ok());
  EXPECT_FALSE(parseLayerList("ORT_USA10").ok());
}

TEST(LayerList, UnknownIdIsRefusedWithTheKnownOnes) {
  auto refused = parseLayerList("std,STD");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.refusal().message.find("\"STD\""), std::string::npos) << refused.refusal().message;
  for (const char* id : {"std", "pale", "blank", "english", "seamlessphoto", "relief", "hillshademap", "gazo1",
                         "ort_USA10", "ort_riku10", "photos", "nendophotoYYYY for YYYY 2007 to 2023"}) {
    EXPECT_NE(refused.refusal().message.find(id), std::string::npos) << id << ": " << refused.refusal().message;
  }
}

TEST(LayerList, EmptyAndRepeatedNamesAreRefused) {
  for (const char* text : {"", ",", "std,", ",std", "std,,pale", "std,pale,std", " std"}) {
    EXPECT_FALSE(parseLayerList(text).ok()) << '"' << text << '"';
  }
}

TEST(Zoom, OneLevelIsTheFinest) {
  auto zoom = parseZoom("16");
  ASSERT_TRUE(zoom.ok()) << zoom.refusal().message;
  EXPECT_EQ(zoom.value().kind, ZoomChoice::Kind::FINEST);
  EXPECT_EQ(zoom.value().first, 16);

  auto single = parseZoom("7");
  ASSERT_TRUE(single.ok()) << single.refusal().message;
  EXPECT_EQ(single.value().first, 7);
}

TEST(Zoom, RangeIsExactlyThoseLevels) {
  auto range = parseZoom("12-16");
  ASSERT_TRUE(range.ok()) << range.refusal().message;
  EXPECT_EQ(range.value().kind, ZoomChoice::Kind::RANGE);
  EXPECT_EQ(range.value().first, 12);
  EXPECT_EQ(range.value().last, 16);

  auto flat = parseZoom("14-14");
  ASSERT_TRUE(flat.ok()) << flat.refusal().message;
  EXPECT_EQ(flat.value().first, 14);
  EXPECT_EQ(flat.value().last, 14);
}

TEST(Zoom, MalformedValuesAreRefused) {
  for (const char* text : {"", "a", "1.5", "-3", "12-", "-12", "123", "12-16-18", " 12", "+12", "12 ", "1e1", "0x10"}) {
    auto refused = parseZoom(text);
    EXPECT_FALSE(refused.ok()) << '"' << text << '"';
    if (!refused.ok()) {
      EXPECT_NE(refused.refusal().message.find("12-16"), std::string::npos) << refused.refusal().message;
    }
  }
}

TEST(Zoom, BackwardsAndTooFineAreRefused) {
  auto backwards = parseZoom("16-12");
  ASSERT_FALSE(backwards.ok());
  EXPECT_NE(backwards.refusal().message.find("backwards"), std::string::npos) << backwards.refusal().message;
  EXPECT_FALSE(parseZoom("31").ok());
  EXPECT_FALSE(parseZoom("12-31").ok());
  EXPECT_TRUE(parseZoom("30").ok());
}

}  // namespace
}  // namespace tilekml::layers
