#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "errors/value_store.h"
#include "overlay/statement_lines.h"

namespace tilekml {
namespace {

using namespace testing;

const std::string SERVER = "https://cyberjapandata.gsi.go.jp/data/15nti/new/";

struct Centre {
  const char* latitude;
  const char* longitude;
  int tiles;
};

void PrintTo(const Centre& c, std::ostream* os) { *os << c.latitude << " / " << c.longitude; }

class CompleteRun : public ::testing::TestWithParam<Centre> {};

TEST_P(CompleteRun, WritesTheDocumentAndCleansUp) {
  const Centre& c = GetParam();
  TempDir dir;
  BinaryResult result = answer(dir, c.latitude, c.longitude, "out");
  ASSERT_EQ(result.status, 0) << result.out.substr(result.out.size() > 300 ? result.out.size() - 300 : 0);
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
  // Banner, three answered prompts, the tiles, one empty line.
  int tiles = countLines(result.out) - (6 + 3 + 1);
  if (c.tiles != 0) {
    EXPECT_EQ(tiles, c.tiles);
  } else {
    // A window has 20 to 22 rows and 40 to 42 columns.
    EXPECT_TRUE(tiles >= 20 * 40 && tiles <= 22 * 42) << tiles;
  }
  std::string kml = readFile(dir.file("out.kml"));
  EXPECT_EQ(countLines(kml), 4 + 12 * tiles + 2);
  EXPECT_EQ(kml.find('\x1a'), std::string::npos);
  EXPECT_TRUE(kml.ends_with("</kml>\r\n"));
  EXPECT_TRUE(result.out.ends_with("img.png\r\n\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Centres, CompleteRun,
                         ::testing::Values(Centre{"35_40_30", "139_45_0", 882}, Centre{"35.675", "139.75", 882},
                                           Centre{"35.6", "139.7", 861}, Centre{"0", "0", 800},
                                           Centre{"-33.91", "151.13", 0}, Centre{"-0_5_0", "-70_0_0", 0},
                                           Centre{"0.02", "-0.04", 0}),
                         [](const ::testing::TestParamInfo<Centre>& centre) {
                           return "centre" + std::to_string(centre.index);
                         });

TEST(CompleteRun, FirstOverlayOfTheWorkedExample) {
  TempDir dir;
  BinaryResult result = answer(dir, "35_40_30", "139_45_0", "tokyo");
  ASSERT_EQ(result.status, 0);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
      "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n"
      "<Folder>\r\n"
      "<name>DENSHIKOKUDO-15</name>\r\n";
  const std::string firstOverlay =
      "<GroundOverlay>\r\n"
      "\t<name>50278500/50278500-12826500-img.png</name>\r\n"
      "\t<Icon>\r\n"
      "\t\t<href>" +
      SERVER +
      "50278500/50278500-12826500-img.png</href>\r\n"
      "\t</Icon>\r\n"
      "\t<LatLonBox>\r\n"
      "\t\t<north> 35.6333333335506 </north>\r\n"
      "\t\t<south> 35.6291666666667 </south>\r\n"
      "\t\t<east> 139.666666666884 </east>\r\n"
      "\t\t<west> 139.6625 </west>\r\n"
      "\t</LatLonBox>\r\n"
      "</GroundOverlay>\r\n";
  std::string kml = readFile(dir.file("tokyo.kml"));
  EXPECT_TRUE(kml.starts_with(head + firstOverlay)) << kml.substr(0, 900);
  EXPECT_TRUE(kml.ends_with("</GroundOverlay>\r\n</Folder>\r\n</kml>\r\n"));
  // The console lists the first tile as " 1", twelve blanks, the name.
  EXPECT_NE(result.out.find("\r\n 1" + std::string(12, ' ') + "50278500-12826500-img.png\r\n"), std::string::npos);
  EXPECT_NE(result.out.find("\r\n 882" + std::string(10, ' ')), std::string::npos);
}

TEST(CompleteRun, EquatorCoordinatesUseTheKmlExponentMarker) {
  TempDir dir;
  ASSERT_EQ(answer(dir, "0", "0", "zero").status, 0);
  std::string kml = readFile(dir.file("zero.kml"));
  // The tile at west count -300, south count 135.
  EXPECT_NE(kml.find("\t<name>/-30000-13500-img.png</name>\r\n\t<Icon>\r\n\t\t<href>" + SERVER +
                     "/-30000-13500-img.png</href>\r\n\t</Icon>\r\n\t<LatLonBox>\r\n"
                     "\t\t<north> 4.16666668839753E-002 </north>\r\n"
                     "\t\t<south> .0375 </south>\r\n"
                     "\t\t<east>-7.91666664493581E-002 </east>\r\n"
                     "\t\t<west>-8.33333333333333E-002 </west>\r\n"),
            std::string::npos);
  EXPECT_EQ(kml.find('D'), kml.find("DENSHIKOKUDO"));  // no other "D" anywhere
}

TEST(CompleteRun, FileNameIsTakenAsTyped) {
  TempDir dir;
  ASSERT_EQ(answer(dir, "35_40_30", "139_45_0", "").status, 0);
  EXPECT_TRUE(fileExists(dir.file(".kml")));
  ASSERT_EQ(answer(dir, "35_40_30", "139_45_0", "map.kml").status, 0);
  EXPECT_TRUE(fileExists(dir.file("map.kml.kml")));
}

TEST(CompleteRun, TileServerSettingIsUsed) {
  TempDir dir;
  ASSERT_EQ(answer(dir, "35_40_30", "139_45_0", "local", {{"TILEKML_TILE_SERVER", "http://localhost:8080"}}).status, 0);
  EXPECT_NE(readFile(dir.file("local.kml"))
                .find("<href>http://localhost:8080/data/15nti/new/50278500/50278500-12826500-img.png</href>"),
            std::string::npos);
}

TEST(BadSettings, UnsafeTileServerIsRefusedBeforeTheBanner) {
  for (const char* server :
       {"https://x\"><a", "ftp://host", "https://", "https://host/path", "https://host:99999", "javascript:alert(1)"}) {
    TempDir dir;
    BinaryResult result = answer(dir, "35_40_30", "139_45_0", "out", {{"TILEKML_TILE_SERVER", server}});
    EXPECT_EQ(result.status, 2) << server;
    EXPECT_EQ(result.out, "") << server;
    EXPECT_NE(result.err.find("TILEKML_TILE_SERVER"), std::string::npos) << server;
    EXPECT_FALSE(fileExists(dir.file("watch.km")));
  }
}

TEST(FailedRun, MalformedAnswersStopWithTheirLineAndCreateNothing) {
  struct Case {
    const char* latitude;
    const char* longitude;
    int line, code;
  };
  using namespace lines;
  const Case cases[] = {
      {"35_40_30", "139.75", after(READ_LONGITUDE_DMS, DMS_READ_DEGREES), 5},
      {"35_40", "139_45_0", after(READ_LATITUDE_DMS, DMS_READ_MINUTES), 5},
      {"40000_0_0", "139_45_0", after(READ_LATITUDE_DMS, DMS_READ_DEGREES), 6},
  };
  for (const Case& c : cases) {
    TempDir dir;
    BinaryResult result = answer(dir, c.latitude, c.longitude, "out");
    EXPECT_EQ(result.status, 1) << c.latitude;
    // All three answers were given before the report.
    EXPECT_NE(result.out.find("FileName ;? out\r\n"), std::string::npos) << c.latitude;
    EXPECT_TRUE(result.out.ends_with("FileName ;? out\r\n" + errorReport(c.line, c.code))) << c.latitude;
    EXPECT_FALSE(fileExists(dir.file("out.kml")));
    EXPECT_FALSE(fileExists(dir.file("watch.km")));
  }
}

// A window whose tiles pass a pole or the date line is refused once it is
// computed: no tile is listed and no file is made.
TEST(FailedRun, CentreWhoseWindowLeavesTheGlobeCreatesNothing) {
  for (auto [latitude, longitude] : {std::pair{"89.99", "179.99"}, std::pair{"-89.99", "-179.99"}}) {
    TempDir dir;
    BinaryResult result = answer(dir, latitude, longitude, "out");
    EXPECT_EQ(result.status, 1) << latitude;
    EXPECT_TRUE(result.out.ends_with("FileName ;? out\r\n" + errorReport(lines::CHECK_WINDOW_ON_GLOBE, 5))) << latitude;
    EXPECT_FALSE(fileExists(dir.file("out.kml")));
    EXPECT_FALSE(fileExists(dir.file("watch.km")));
    // The log names the program's own site: operation 1, site 1.
    auto log =
        readValues(isolatedEnvironment(dir)["XDG_CONFIG_HOME"], "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR");
    const StoredValue* operation = findValue(log, "FUNC");
    const StoredValue* site = findValue(log, "INFO");
    ASSERT_TRUE(operation && site) << latitude;
    EXPECT_EQ(operation->number, 1u);
    EXPECT_EQ(site->number, 1u);
  }
}

TEST(FailedRun, ExistingOutputFileIsNeverTouched) {
  TempDir dir;
  writeFile(dir.file("out.kml"), "precious");
  BinaryResult first = answer(dir, "35_40_30", "139_45_0", "out");
  EXPECT_EQ(first.status, 1);
  EXPECT_TRUE(first.out.ends_with(errorReport(lines::OPEN_OUTPUT_FILE, 64)));
  EXPECT_EQ(readFile(dir.file("out.kml")), "precious");
  // The temporary file stays complete, with its end-of-file byte.
  std::string work = readFile(dir.file("watch.km"));
  EXPECT_TRUE(work.ends_with("</kml>\r\n\x1a"));
  EXPECT_EQ(countLines(work), 4 + 12 * 882 + 2);

  // It stops the next run at its first open.
  BinaryResult second = answer(dir, "35_40_30", "139_45_0", "other");
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(second.out.ends_with(errorReport(lines::OPEN_WATCH_FILE, 64)));
  EXPECT_FALSE(fileExists(dir.file("other.kml")));
  EXPECT_EQ(readFile(dir.file("watch.km")), work);
}

TEST(FailedRun, WildcardInTheFileNameIsABadName) {
  TempDir dir;
  BinaryResult result = answer(dir, "35_40_30", "139_45_0", "a?b");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(errorReport(lines::OPEN_OUTPUT_FILE, 55)));
  EXPECT_TRUE(fileExists(dir.file("watch.km")));
}

}  // namespace
}  // namespace tilekml
