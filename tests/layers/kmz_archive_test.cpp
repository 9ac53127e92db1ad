// The KMZ archive as zip tools see it.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

#include "layers/kmz_archive.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;
using tilekml::testing::writeFile;

// Text that compresses well, as a document does.
std::string sampleDocument() {
  std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document><name>標準地図</name>\n";
  for (int i = 0; i < 2000; ++i) {
    kml += "<GroundOverlay><name>16/" + std::to_string(i) + "/1</name></GroundOverlay>\n";
  }
  return kml + "</Document></kml>\n";
}

TEST(KmzArchive, UnzipFindsOneDeflatedDocKml) {
  ASSERT_EQ(std::system("command -v unzip >/dev/null"), 0) << "unzip is needed";
  const std::string kml = sampleDocument();
  auto kmz = kmzArchive(kml, 1700000000);
  ASSERT_TRUE(kmz.ok()) << kmz.refusal().message;

  TempDir dir;
  writeFile(dir.file("live.kmz"), kmz.value());
  std::string command = "unzip -t " + dir.file("live.kmz") + " >" + dir.file("test.txt") + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("test.txt"));
  command = "unzip -p " + dir.file("live.kmz") + " doc.kml >" + dir.file("doc.kml");
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile(dir.file("doc.kml")), kml);

  int error = 0;
  zip_t* archive = zip_open(dir.file("live.kmz").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(archive, nullptr) << error;
  EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
  EXPECT_STREQ(stat.name, "doc.kml");
  EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
  EXPECT_LT(stat.comp_size, stat.size / 5);
  EXPECT_EQ(stat.mtime, 1700000000);
  zip_discard(archive);
}

}  // namespace
}  // namespace tilekml::layers
