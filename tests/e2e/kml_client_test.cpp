// The documents as real KML clients see them: validated against the OGC
// KML 2.2 schema and read back with libkml.
#include <gtest/gtest.h>
#include <kml/dom.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "e2e/e2e_support.h"

namespace tilekml {
namespace {

using namespace testing;

const std::string SERVER = "https://cyberjapandata.gsi.go.jp/data/15nti/new/";
// 1/240 rounded to single, widened to double.
constexpr double TILE = 0.0041666668839752674102783203125;

struct Window {
  const char* latitude;
  const char* longitude;
  int south, west, north, east;
};

// The worked centres and their windows.
const Window WINDOWS[] = {
    {"35_40_30", "139_45_0", 128265, 502785, 128565, 503400},
    {"35.675", "139.75", 128265, 502785, 128565, 503400},
    {"35.6", "139.7", 127995, 502605, 128295, 503205},
    {"0", "0", -150, -300, 135, 285},
};

std::string tileName(int x, int y) { return std::to_string(x) + "00-" + std::to_string(y) + "00-img.png"; }

std::string folderOf(int x) { return x < 0 ? "" : std::to_string(x) + "00"; }

TEST(KmlClients, DocumentsValidateAgainstTheKmlSchema) {
  ASSERT_EQ(std::system("command -v xmllint >/dev/null"), 0) << "xmllint (libxml2-utils) is needed";
  for (const Window& w : WINDOWS) {
    TempDir dir;
    ASSERT_EQ(answer(dir, w.latitude, w.longitude, "doc").status, 0);
    std::string command = "xmllint --nonet --noout --schema " + std::string(TILEKML_SCHEMA_DIR) + "ogckml22.xsd " +
                          dir.file("doc.kml") + " 2>" + dir.file("lint.txt");
    EXPECT_EQ(std::system(command.c_str()), 0) << w.latitude << "\n" << readFile(dir.file("lint.txt"));
  }
}

#if defined(__x86_64__)
// An edge as the program computes it: the count divided by 3600 in
// extended precision, rounded to double; the far edge adds the tile size
// the same way.
double edge(int count) { return static_cast<double>(static_cast<long double>(count) / 3600.0L); }
double farEdge(double near) {
  return static_cast<double>(static_cast<long double>(near) + static_cast<long double>(TILE));
}

void expectNumber(double read, double expected, const std::string& what) {
  // Fifteen significant digits.
  EXPECT_NEAR(read, expected, 1e-14 * std::max(1.0, std::fabs(expected)) + 1e-300) << what;
  if (expected != 0) {
    EXPECT_LT(std::fabs(read - expected) / std::fabs(expected), 1e-14) << what;
  }
}

TEST(KmlClients, LibkmlReadsEveryOverlayAsTheTileTable) {
  for (const Window& w : WINDOWS) {
    TempDir dir;
    ASSERT_EQ(answer(dir, w.latitude, w.longitude, "doc").status, 0);
    std::string errors;
    kmldom::ElementPtr root = kmldom::Parse(readFile(dir.file("doc.kml")), &errors);
    ASSERT_TRUE(root) << errors;
    kmldom::KmlPtr kml = kmldom::AsKml(root);
    ASSERT_TRUE(kml);
    kmldom::FolderPtr folder = kmldom::AsFolder(kml->get_feature());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->get_name(), "DENSHIKOKUDO-15");

    std::size_t i = 0;
    for (int x = w.west; x <= w.east; x += 15) {
      for (int y = w.south; y <= w.north; y += 15, ++i) {
        ASSERT_LT(i, folder->get_feature_array_size());
        kmldom::GroundOverlayPtr overlay = kmldom::AsGroundOverlay(folder->get_feature_array_at(i));
        ASSERT_TRUE(overlay);
        std::string tail = folderOf(x) + "/" + tileName(x, y);
        EXPECT_EQ(overlay->get_name(), tail);
        EXPECT_EQ(overlay->get_icon()->get_href(), SERVER + tail);
        kmldom::LatLonBoxPtr box = overlay->get_latlonbox();
        double south = edge(y), west = edge(x);
        expectNumber(box->get_south(), south, "south of " + tail);
        expectNumber(box->get_north(), farEdge(south), "north of " + tail);
        expectNumber(box->get_west(), west, "west of " + tail);
        expectNumber(box->get_east(), farEdge(west), "east of " + tail);
      }
    }
    EXPECT_EQ(i, folder->get_feature_array_size()) << w.latitude;
  }
}
#endif

}  // namespace
}  // namespace tilekml
