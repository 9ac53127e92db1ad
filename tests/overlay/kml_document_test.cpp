#include <gtest/gtest.h>

#include <cstring>

#include "numeric/number_text.h"
#include "overlay/kml_document.h"
#include "support/in_process.h"

namespace tilekml {
namespace {

TEST(KmlDocument, TileSizeIsTheSingleOneTwoHundredFortieth) {
  EXPECT_EQ(TILE_SIZE_DEG, static_cast<double>(1.0f / 240.0f));
  std::uint64_t bits;
  std::memcpy(&bits, &TILE_SIZE_DEG, sizeof bits);
  EXPECT_EQ(bits, 0x3F71111120000000u);
}

TEST(KmlDocument, CoordinateTextsOfTheExamples) {
  struct Case {
    ArcSeconds south, west;
    const char *north, *southText, *east, *westText;
  };
  const Case cases[] = {
      {128265, 502785, " 35.6333333335506", " 35.6291666666667", " 139.666666666884", " 139.6625"},
      {128280, 502800, " 35.6375000002173", " 35.6333333333333", " 139.670833333551", " 139.666666666667"},
      {-122085, 544050, "-33.908333333116", "-33.9125", " 151.129166666884", " 151.125"},
      // The exponent form takes "E" in the document.
      {135, -300, " 4.16666668839753E-002", " .0375", "-7.91666664493581E-002", "-8.33333333333333E-002"},
  };
  for (const Case& c : cases) {
    double south = c.south / 3600.0;
    double west = c.west / 3600.0;
    EXPECT_EQ(kmlNumber(formatPrintNumber(south + TILE_SIZE_DEG)), std::string(c.north) + " ");
    EXPECT_EQ(kmlNumber(formatPrintNumber(south)), std::string(c.southText) + " ");
    EXPECT_EQ(kmlNumber(formatPrintNumber(west + TILE_SIZE_DEG)), std::string(c.east) + " ");
    EXPECT_EQ(kmlNumber(formatPrintNumber(west)), std::string(c.westText) + " ");
  }
}

TEST(KmlDocument, OverlayNameIsWhatFollowsTheFirstNewSlash) {
  testing::InProcessRun run;
  EXPECT_EQ(overlayName(run.rt, "https://h/data/15nti/new/50278500/50278500-12826500-img.png"),
            "50278500/50278500-12826500-img.png");
  EXPECT_EQ(overlayName(run.rt, "https://h/data/15nti/new//-30000-13500-img.png"), "/-30000-13500-img.png");
}

}  // namespace
}  // namespace tilekml
