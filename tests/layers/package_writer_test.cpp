// Packages put in place as one file, an archive or a directory, or not at
// all: a stop or a failure leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "layers/output_name.h"
#include "layers/package_writer.h"
#include "support/binary_run.h"

namespace tilekml::layers {
namespace {

using tilekml::testing::readFile;
using tilekml::testing::TempDir;

std::set<std::string> tree(const std::string& root) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    names.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return names;
}

// A document and two tiles, the tiles written in several pieces.
OutputPackage sample(const OutputKind& kind) {
  return {&kind, [](EntrySink& sink) -> Result<> {
            if (Result<> put = putEntry(sink, {"doc.kml", Compression::DEFLATE, 0}, "<kml/>\n"); !put.ok()) return put;
            for (const char* name : {"files/std/16/1/2.png", "files/std/16/1/3.png"}) {
              if (Result<> begun = sink.begin({name, Compression::STORE, 0}); !begun.ok()) return begun;
              for (const char* piece : {"\x89PNG", "-", name}) {
                if (Result<> written = sink.write(piece); !written.ok()) return written;
              }
              if (Result<> ended = sink.end(); !ended.ok()) return ended;
            }
            return DONE;
          }};
}

TEST(PackageWriter, ADirectoryHoldsEveryEntryAsAFile) {
  TempDir dir;
  Result<> written = writePackage(dir.file("out"), sample(KML_DIRECTORY));
  ASSERT_TRUE(written.ok()) << written.refusal().message;
  EXPECT_EQ(tree(dir.path()),
            (std::set<std::string>{"out", "out/doc.kml", "out/files", "out/files/std", "out/files/std/16",
                                   "out/files/std/16/1", "out/files/std/16/1/2.png", "out/files/std/16/1/3.png"}));
  EXPECT_EQ(readFile(dir.file("out/doc.kml")), "<kml/>\n");
  EXPECT_EQ(readFile(dir.file("out/files/std/16/1/3.png")), "\x89PNG-files/std/16/1/3.png");
}

TEST(PackageWriter, AStopOrAFailureLeavesNothing) {
  struct Row {
    const char* what;
    const OutputKind* kind;
    int stopAfterCalls;  // the stop request's answer turns true after this many questions
  };
  const Row ROWS[] = {
      {"file stopped at once", &KML_FILE, 0},
      {"archive stopped between tiles", &KMZ_ARCHIVE, 4},
      {"directory stopped between tiles", &KML_DIRECTORY, 4},
      {"archive stopped before its name", &KMZ_ARCHIVE, 10},
  };
  for (const Row& row : ROWS) {
    TempDir dir;
    int calls = 0;
    WriteControl control{[&] { return calls++ >= row.stopAfterCalls; }};
    OutputPackage package =
        row.kind == &KML_FILE
            ? OutputPackage{&KML_FILE, [](EntrySink& sink) { return putEntry(sink, {"doc.kml"}, "<kml/>"); }}
            : sample(*row.kind);
    Result<> written = writePackage(dir.file("out"), package, control);
    ASSERT_FALSE(written.ok()) << row.what;
    EXPECT_EQ(written.refusal().error, STOPPED) << row.what;
    EXPECT_TRUE(tree(dir.path()).empty()) << row.what;
  }
}

TEST(PackageWriter, APackageOfNothingIsRefused) {
  TempDir dir;
  Result<> written = writePackage(dir.file("out.kmz"), {&KMZ_ARCHIVE, [](EntrySink&) -> Result<> { return DONE; }});
  ASSERT_FALSE(written.ok());
  EXPECT_TRUE(tree(dir.path()).empty());
}

TEST(OutputName, TheAnswerGetsTheKindsExtension) {
  EXPECT_EQ(outputFileName("tokyo", KML_FILE), "tokyo.kml");
  EXPECT_EQ(outputFileName("tokyo.kml", KML_FILE), "tokyo.kml.kml");  // the dialogue's answer, as it always was
  EXPECT_EQ(outputFileName("tokyo", KMZ_ARCHIVE), "tokyo.kmz");
  EXPECT_EQ(outputFileName("\x93\x8c\x8b\x9e", KML_FILE), "\x93\x8c\x8b\x9e.kml");  // 東京
  EXPECT_EQ(outputFileName("tree", KML_DIRECTORY), "tree");
}

}  // namespace
}  // namespace tilekml::layers
