// The offline KMZ: the plan's tiles fetched once, politely, from a loopback
// tile server, and carried inside the archive exactly as the server sent
// them; a run that cannot have every tile writes nothing.
#include <gtest/gtest.h>
#include <kml/dom.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "e2e/fetching_run.h"
#include "support/kmz_reader.h"

namespace tilekml {
namespace {

using namespace testing;

const std::vector<std::string> RUN = {"--layer", "std", "--embed", "--zoom", "13-14", "35_40_30", "139_45_0"};

std::vector<std::string> runOf(const std::string& name, std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = RUN;
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.push_back(name);
  return arguments;
}

// The archive's entry for a server path: "/xyz/std/14/1/2.png" is
// "files/std/14/1/2.png".
std::string entryOf(const std::string& path) { return "files/" + path.substr(std::string("/xyz/").size()); }

std::set<std::string> entrySet(const std::vector<std::string>& paths) {
  std::set<std::string> names;
  for (const std::string& path : paths) names.insert(entryOf(path));
  return names;
}

// The images the document's overlays show.
std::vector<std::string> overlayImages(const std::string& kml) {
  std::string errors;
  kmldom::KmlPtr root = kmldom::AsKml(kmldom::Parse(kml, &errors));
  EXPECT_TRUE(root) << errors;
  std::vector<std::string> hrefs;
  std::vector<kmldom::FeaturePtr> pending = {root ? root->get_feature() : nullptr};
  while (!pending.empty()) {
    kmldom::FeaturePtr feature = pending.back();
    pending.pop_back();
    if (kmldom::ContainerPtr container = kmldom::AsContainer(feature)) {
      for (std::size_t i = 0; i < container->get_feature_array_size(); ++i) {
        pending.push_back(container->get_feature_array_at(i));
      }
    } else if (kmldom::GroundOverlayPtr overlay = kmldom::AsGroundOverlay(feature)) {
      hrefs.push_back(overlay->get_icon()->get_href());
    }
  }
  std::sort(hrefs.begin(), hrefs.end());
  return hrefs;
}

class EmbeddedKmz : public ::testing::Test {
 protected:
  // What the archive holds, with every tile's bytes checked against the
  // server's; `tiles` are the server paths it must hold.
  void expectArchive(const std::string& name, const std::vector<std::string>& tiles) {
    std::string error;
    std::vector<KmzEntry> entries = readKmz(dir_.file(name), error);
    ASSERT_FALSE(entries.empty()) << error;
    EXPECT_EQ(entries[0].name, "doc.kml");
    std::set<std::string> images;
    for (std::size_t i = 1; i < entries.size(); ++i) {
      const std::string path = "/xyz/" + entries[i].name.substr(std::string("files/").size());
      EXPECT_TRUE(entries[i].stored) << entries[i].name;
      EXPECT_EQ(entries[i].bytes, server_.tileBytes(path)) << entries[i].name << ": not as the server sent it";
      images.insert(entries[i].name);
    }
    EXPECT_EQ(images, entrySet(tiles));
    const std::vector<std::string> hrefs = overlayImages(entries[0].bytes);
    EXPECT_EQ(std::set<std::string>(hrefs.begin(), hrefs.end()), entrySet(tiles));
    EXPECT_EQ(hrefs.size(), tiles.size()) << "one overlay a tile";
  }

  LoopbackTileServer server_;
  TempDir dir_;
  const std::vector<std::string> tiles_ = defaultAreaTiles("std", "png", 13, 14);
};

TEST_F(EmbeddedKmz, TheArchiveCarriesEveryTileAsTheServerSentIt) {
  ASSERT_EQ(tiles_.size(), 20u + 54u);
  BinaryResult result = runFetching(dir_, server_, runOf("tokyo"));
  ASSERT_EQ(result.status, 0) << result.err;
  expectArchive("tokyo.kmz", tiles_);
  for (const std::string& path : tiles_) EXPECT_EQ(server_.requestsFor(path), 1) << path;
  EXPECT_EQ(server_.counters().requests, static_cast<int>(tiles_.size()));
  EXPECT_LE(server_.counters().maxInFlight, 2);
  for (const RequestRecord& request : server_.requests()) {
    EXPECT_TRUE(request.headers.at("user-agent").starts_with("tilekml/")) << request.headers.at("user-agent");
  }
  EXPECT_NE(result.out.find("取得 74 枚: 新規 74, キャッシュ 0, 無し 0"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("書き出し: tokyo.kmz"), std::string::npos) << result.out;
}

TEST_F(EmbeddedKmz, ASecondRunTakesTheCacheAndARefreshAsksOnlyConditionally) {
  ASSERT_EQ(runFetching(dir_, server_, runOf("first")).status, 0);
  server_.resetCounters();
  BinaryResult again = runFetching(dir_, server_, runOf("second"));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(server_.counters().requests, 0);
  expectArchive("second.kmz", tiles_);

  BinaryResult refreshed = runFetching(dir_, server_, runOf("third", {"--refresh"}));
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;
  const ServerCounters counters = server_.counters();
  EXPECT_EQ(counters.requests, static_cast<int>(tiles_.size()));
  EXPECT_EQ(counters.conditional, counters.requests);
  EXPECT_EQ(counters.notModified, counters.requests);
  EXPECT_EQ(counters.bodies, 0);
  expectArchive("third.kmz", tiles_);
}

TEST_F(EmbeddedKmz, MissingTilesAreLeftOutAndPassingFaultsAreTriedAgain) {
  const std::vector<std::string> missing = {tiles_[30], tiles_[31]};  // two tiles of level 14
  for (const std::string& path : missing) server_.setFault(path, TileFault::NOT_FOUND);
  server_.setFault(tiles_[3], TileFault::UNAVAILABLE, 1);
  server_.setFault(tiles_[40], TileFault::TRUNCATED, 1);
  server_.setFault(tiles_[50], TileFault::HTML, 1);
  BinaryResult result = runFetching(dir_, server_, runOf("holes"));
  ASSERT_EQ(result.status, 0) << result.err;

  std::vector<std::string> present;
  for (const std::string& path : tiles_) {
    if (std::find(missing.begin(), missing.end(), path) == missing.end()) present.push_back(path);
  }
  expectArchive("holes.kmz", present);
  for (const std::string& path : {tiles_[3], tiles_[40], tiles_[50]}) EXPECT_EQ(server_.requestsFor(path), 2) << path;
  EXPECT_NE(result.out.find("標準地図 std ズーム 14: 52枚 (無し 2)"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("無し 2"), std::string::npos) << result.out;
}

TEST_F(EmbeddedKmz, AServerThatStopsAnsweringEndsTheRunAndTheRerunAsksOnlyForTheRest) {
  server_.stopAnsweringAfter(30);
  BinaryResult failed = runFetching(dir_, server_, runOf("stopped"));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("could not be fetched"), std::string::npos) << failed.err;
  EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
  EXPECT_TRUE(leftBesideStores(dir_).empty()) << "no output file";
  std::set<std::string> answered;
  for (const RequestRecord& request : server_.requests()) {
    if (answered.size() < 30) answered.insert(request.path);
  }

  server_.resumeAnswering();
  server_.resetCounters();
  BinaryResult rerun = runFetching(dir_, server_, runOf("stopped"));
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(server_.counters().requests, static_cast<int>(tiles_.size() - answered.size()));
  for (const RequestRecord& request : server_.requests()) {
    EXPECT_FALSE(answered.contains(request.path)) << request.path << " was fetched already";
  }
  expectArchive("stopped.kmz", tiles_);
}

// Killed at moments spread over the fetch: never an output file, and the
// next run builds an archive whose every tile is whole.
TEST_F(EmbeddedKmz, AKilledRunLeavesNoOutputAndNoTornTile) {
  std::mt19937 random(20261219);
  for (int kill = 0; kill < 5; ++kill) {
    server_.resetCounters();
    const int answers = std::uniform_int_distribution<int>(0, static_cast<int>(tiles_.size()) - 1)(random);
    BinaryRun run{"", dir_.path(), fetchingEnvironment(dir_, server_), runOf("killed", {"--refresh"})};
    run.inputClosed = true;
    ChildProcess child(run);
    server_.waitUntil([&](const ServerCounters& c) { return c.answered >= answers; });
    child.signal(SIGKILL);
    child.wait();
    EXPECT_TRUE(leftBesideStores(dir_).empty()) << "after " << answers << " answers";
  }
  BinaryResult whole = runFetching(dir_, server_, runOf("whole"));
  ASSERT_EQ(whole.status, 0) << whole.err;
  expectArchive("whole.kmz", tiles_);
}

// Tiles are streamed from the cache into the archive one at a time: a run
// of thousands of tiles stays small. Memory figures mean nothing under the
// sanitizers, whose shadow memory is counted as the tool's.
TEST(EmbeddedKmzMemory, ThousandsOfTilesInLittleMemory) {
  if (!peakMemoryIsMeasured()) GTEST_SKIP() << "peak memory is measured in the plain build only";
  LoopbackTileServer::Options options;
  // Noise does not compress: photo tiles of some tens of kilobytes, more
  // than 64 MiB in all.
  options.painter = [](const ServedTile& tile) {
    Pixels pixels;
    pixels.bytes.resize(256 * 256 * 3);
    std::mt19937 noise(static_cast<std::uint32_t>(tile.x * 7919 + tile.y));
    for (auto& byte : pixels.bytes) byte = static_cast<std::uint8_t>(noise());
    return pixels;
  };
  LoopbackTileServer server(options);
  TempDir dir;
  BinaryRun run{"",
                dir.path(),
                fetchingEnvironment(dir, server),
                {"-q", "--layer", "seamlessphoto", "--embed", "--zoom", "17-17", "35_40_30", "139_45_0", "big"}};
  run.inputClosed = true;
  run.limit = std::chrono::minutes(10);  // thousands of tiles on a busy machine
  BinaryResult result = runBinary(run);
  ASSERT_EQ(result.status, 0) << result.err;
  const std::size_t tiles = defaultAreaTiles("seamlessphoto", "jpg", 17, 17).size();
  EXPECT_EQ(server.counters().bodies, static_cast<int>(tiles));
  const auto archive = std::filesystem::file_size(dir.file("big.kmz"));
  EXPECT_GT(archive, 64u << 20) << "the tiles are in the archive";
  EXPECT_LT(result.peakResidentKiB, 64 * 1024) << tiles << " tiles, an archive of " << archive << " bytes";
  RecordProperty("peakResidentKiB", static_cast<int>(result.peakResidentKiB));
}

}  // namespace
}  // namespace tilekml
