// A KMZ package as zip tools see it: written entry by entry, read back by
// unzip and by libzip, readers independent of the writer.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

#include "layers/package_writer.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;

// Text that compresses well, as a document does.
std::string sampleDocument() {
  std::string kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document><name>標準地図</name>\n";
  for (int i = 0; i < 2000; ++i) {
    kml += "<GroundOverlay><name>16/" + std::to_string(i) + "/1</name></GroundOverlay>\n";
  }
  return kml + "</Document></kml>\n";
}

OutputPackage kmzOf(const std::string& kml, std::time_t modified) {
  return {&KMZ_ARCHIVE, [&kml, modified](EntrySink& sink) {
            return putEntry(sink, {std::string(ROOT_DOCUMENT_NAME), Compression::DEFLATE, modified}, kml);
          }};
}

TEST(KmzArchive, UnzipFindsOneDeflatedDocKml) {
  ASSERT_EQ(std::system("command -v unzip >/dev/null"), 0) << "unzip is needed";
  const std::string kml = sampleDocument();
  TempDir dir;
  Result<> written = writePackage(dir.file("live.kmz"), kmzOf(kml, 1700000000));
  ASSERT_TRUE(written.ok()) << written.refusal().message;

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
