// Super-overlays as a KML client reads them: every entry of the KMZ read
// through libkml, the plan's tiles each drawn exactly once across the
// tree, every NetworkLink leading to the entry of a child tile with that
// tile's box as its Region, and a viewer honouring Regions finding no hole
// in any view while it follows the links.
#include <gtest/gtest.h>
#include <kml/engine.h>

#include <map>
#include <memory>
#include <set>

#include "e2e/fetching_run.h"
#include "e2e/tile_keys.h"
#include "support/kml_features.h"
#include "support/kmz_reader.h"
#include "support/lod_views.h"

namespace tilekml {
namespace {

using namespace testing;
using layers::HandLevel;

// The default centre, 35_40_30 139_45_0, at the levels asked.
std::vector<HandLevel> defaultCentreLevels(int first, int last) {
  std::vector<HandLevel> levels;
  for (const HandLevel& level : layers::HAND_DERIVED_TILES[0].levels) {
    if (level.zoom >= first && level.zoom <= last) levels.push_back(level);
  }
  return levels;
}

struct ExpectedLayer {
  std::string id;
  std::string extension;  // of its tile images
  std::vector<HandLevel> levels;
};

// The archive's entries by name, and their order.
struct Archive {
  std::vector<std::string> order;
  std::map<std::string, std::string> entries;
};

// Read twice: through libzip, for the order and the bytes, and through
// libkml's own KMZ reader, which must find every entry with the same bytes.
Archive readArchive(const std::string& path) {
  Archive archive;
  std::string error;
  for (KmzEntry& entry : readKmz(path, error)) {
    archive.order.push_back(entry.name);
    archive.entries[entry.name] = std::move(entry.bytes);
  }
  EXPECT_FALSE(archive.order.empty()) << error;

  std::unique_ptr<kmlengine::KmzFile> kmz(kmlengine::KmzFile::OpenFromFile(path.c_str()));
  if (!kmz) {
    ADD_FAILURE() << "libkml cannot open " << path;
    return archive;
  }
  std::vector<std::string> listed;
  EXPECT_TRUE(kmz->List(&listed));
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), archive.entries.size());
  for (const std::string& name : listed) {
    std::string bytes;
    EXPECT_TRUE(kmz->ReadFile(name.c_str(), &bytes)) << name;
    auto found = archive.entries.find(name);
    if (found == archive.entries.end()) {
      ADD_FAILURE() << "libkml lists " << name << ", libzip does not";
    } else {
      EXPECT_EQ(bytes, found->second) << name;
    }
  }
  return archive;
}

// A level's Lod in the flat document: the coarsest level always drawn,
// the others from 128 pixels to 512, the finest with no upper bound.
FoundRegion levelLod(const ExpectedLayer& layer, int zoom) {
  const bool coarsest = zoom == layer.levels.front().zoom, finest = zoom == layer.levels.back().zoom;
  return {{}, coarsest ? 0.0 : 128.0, coarsest || finest ? -1.0 : 512.0};
}

// The whole tree against the plan: the entries, each tile's overlay once,
// each link to a child's entry with the child's box, at most one overlay
// and four links in a tile's entry, every tile's entry linked once.
void expectTree(const Archive& archive, const std::vector<ExpectedLayer>& layers, bool embedded) {
  ASSERT_FALSE(archive.order.empty());
  EXPECT_EQ(archive.order.front(), "doc.kml");

  std::map<std::string, const ExpectedLayer*> byId;
  std::set<std::string> expectedEntries = {"doc.kml"};
  std::set<TileKey> plan;
  for (const ExpectedLayer& layer : layers) {
    byId[layer.id] = &layer;
    for (const TileKey& tile : tilesOfLevels(layer.id, layer.levels)) {
      plan.insert(tile);
      const std::string path = std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" + std::to_string(tile.y);
      if (tile.z != layer.levels.front().zoom) expectedEntries.insert(layer.id + "/" + path + ".kml");
      if (embedded) expectedEntries.insert("files/" + layer.id + "/" + path + "." + layer.extension);
    }
  }
  std::set<std::string> names;
  for (const auto& [name, bytes] : archive.entries) names.insert(name);
  EXPECT_EQ(names, expectedEntries);

  std::map<TileKey, int> drawn;
  std::map<std::string, int> linkedTo;
  for (const auto& [name, bytes] : archive.entries) {
    if (!name.ends_with(".kml")) continue;
    SCOPED_TRACE(name);
    const KmlFeatures features = readKmlFeatures(bytes);
    ASSERT_TRUE(features.parsed) << features.errors;
    const bool root = name == "doc.kml";
    const std::optional<TileKey> holder = root ? std::nullopt : tileOfPath(name);
    ASSERT_TRUE(root || holder);
    if (!root) {
      EXPECT_LE(features.overlays.size(), 1u);
      EXPECT_LE(features.links.size(), 4u);
    }

    for (const FoundOverlay& overlay : features.overlays) {
      std::optional<TileKey> tile = tileOfPath(overlay.href);
      ASSERT_TRUE(tile && byId.contains(tile->layer)) << overlay.href;
      ++drawn[*tile];
      const ExpectedLayer& layer = *byId.at(tile->layer);
      EXPECT_EQ(overlay.name, std::to_string(tile->z) + "/" + std::to_string(tile->x) + "/" + std::to_string(tile->y));
      EXPECT_TRUE(sameBox(overlay.box, standardTileBox(tile->z, tile->x, tile->y))) << describe(*tile);
      if (root) {
        EXPECT_EQ(tile->z, layer.levels.front().zoom) << "doc.kml holds the coarsest level";
      } else {
        EXPECT_EQ(*tile, *holder) << "an entry draws its own tile";
      }
      ASSERT_TRUE(overlay.region);
      const FoundRegion lod = levelLod(layer, tile->z);
      EXPECT_EQ(overlay.region->minLodPixels, lod.minLodPixels) << describe(*tile);
      EXPECT_EQ(overlay.region->maxLodPixels, lod.maxLodPixels) << describe(*tile);
      if (embedded) {
        EXPECT_TRUE(archive.entries.contains(resolveHref(name, overlay.href))) << overlay.href;
      } else {
        EXPECT_TRUE(overlay.href.starts_with("http")) << overlay.href;
      }
    }

    for (const FoundLink& link : features.links) {
      const std::string target = resolveHref(name, link.href);
      EXPECT_TRUE(archive.entries.contains(target)) << link.href << " from " << name;
      ++linkedTo[target];
      std::optional<TileKey> child = tileOfPath(target);
      ASSERT_TRUE(child && byId.contains(child->layer)) << target;
      if (root) {
        EXPECT_EQ(child->z, byId.at(child->layer)->levels.front().zoom + 1);
      } else {
        EXPECT_EQ(child->layer, holder->layer);
        EXPECT_EQ(child->z, holder->z + 1);
        EXPECT_EQ(child->x / 2, holder->x) << target;
        EXPECT_EQ(child->y / 2, holder->y) << target;
      }
      ASSERT_TRUE(link.region) << target;
      EXPECT_TRUE(sameBox(link.region->box, standardTileBox(child->z, child->x, child->y))) << target;
      EXPECT_EQ(link.region->minLodPixels, 128) << target;
      EXPECT_TRUE(link.onRegion) << target;
    }
  }

  for (const TileKey& tile : plan) EXPECT_EQ(drawn[tile], 1) << describe(tile) << " drawn";
  EXPECT_EQ(drawn.size(), plan.size()) << "overlays of tiles beyond the plan";
  for (const std::string& entry : expectedEntries) {
    if (entry != "doc.kml" && entry.ends_with(".kml")) {
      EXPECT_EQ(linkedTo[entry], 1) << entry << " linked";
    }
  }
}

BinaryResult runLocal(const TempDir& dir, std::vector<std::string> arguments) {
  return runBinary(utf8RunIn(dir, std::move(arguments)));
}

const std::vector<std::string> DEFAULT_CENTRE = {"35_40_30", "139_45_0"};

struct TreeCase {
  const char* what;
  std::vector<std::string> arguments;  // before the name
  std::vector<ExpectedLayer> layers;
};

// The box's tiles as worked out with mpmath in the box runs' test.
const std::vector<HandLevel> TOKYO_BAY_BOX = {
    {10, 909, 909, 402, 403}, {11, 1818, 1819, 805, 807}, {12, 3636, 3639, 1611, 1614}, {13, 7272, 7279, 3222, 3228}};

TEST(Superoverlay, EveryTileIsDrawnOnceAndEveryLinkLeadsToAChild) {
  const TreeCase CASES[] = {
      {"one layer",
       {"--layer", "std", "--superoverlay", "--zoom", "12-15", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1]},
       {{"std", "png", defaultCentreLevels(12, 15)}}},
      {"two layers",
       {"--layer", "std,pale", "--superoverlay", "--zoom", "12-15", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1]},
       {{"std", "png", defaultCentreLevels(12, 15)}, {"pale", "png", defaultCentreLevels(12, 15)}}},
      {"a historical layer",
       {"--layer", "gazo1", "--superoverlay", "--zoom", "12-15", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1]},
       {{"gazo1", "jpg", defaultCentreLevels(12, 15)}}},
      {"a box",
       {"--layer", "std", "--superoverlay", "--bbox", "35.6,139.6,35.8,139.9", "--zoom", "10-13"},
       {{"std", "png", TOKYO_BAY_BOX}}},
  };
  for (const TreeCase& c : CASES) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("tree");
    BinaryResult run = runLocal(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("書き出し: tree.kmz\r\n")) << run.out;
    expectTree(readArchive(dir.file("tree.kmz")), c.layers, false);
  }
}

// The timeless layers are one choice among several, in doc.kml as in the
// flat document: a radio folder holding each layer's folder, the first
// shown.
TEST(Superoverlay, SeveralLayersKeepTheirRadioFolderInTheRoot) {
  TempDir dir;
  BinaryResult run = runLocal(
      dir, {"--layer", "std,pale", "--superoverlay", "--zoom", "13-14", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1], "two"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Archive archive = readArchive(dir.file("two.kmz"));
  const KmlFeatures root = readKmlFeatures(archive.entries.at("doc.kml"));
  ASSERT_TRUE(root.parsed) << root.errors;
  std::map<std::string, FoundFolder> folders;
  const FoundFolder* radio = nullptr;
  for (const FoundFolder& folder : root.folders) {
    folders[folder.name] = folder;
    if (folder.radio) radio = &folder;
  }
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(radio->folders, (std::vector<std::string>{"標準地図", "淡色地図"}));
  EXPECT_TRUE(folders.at("標準地図").visible);
  EXPECT_FALSE(folders.at("淡色地図").visible);
}

// 写真 1974年～1978年 (gazo1) is of those years: doc.kml's folder of the
// layer and every tile's own document carry the period, so that the time
// slider shows or hides the whole tree.
TEST(Superoverlay, AHistoricalLayerCarriesItsPeriodInEveryEntry) {
  TempDir dir;
  BinaryResult run = runLocal(
      dir, {"--layer", "gazo1", "--superoverlay", "--zoom", "12-14", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1], "old"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Archive archive = readArchive(dir.file("old.kmz"));
  for (const auto& [name, bytes] : archive.entries) {
    SCOPED_TRACE(name);
    const KmlFeatures features = readKmlFeatures(bytes);
    ASSERT_TRUE(features.parsed) << features.errors;
    std::optional<FoundTimeSpan> span = features.documentTimeSpan;
    if (name == "doc.kml") {
      ASSERT_EQ(features.folders.size(), 1u);
      span = features.folders[0].timeSpan;
    }
    ASSERT_TRUE(span);
    EXPECT_EQ(span->begin, "1974-01-01");
    EXPECT_EQ(span->end, "1978-12-31");
  }
}

// With --embed the images travel inside: every overlay's image is an
// entry, exactly as the loopback server sent it.
TEST(Superoverlay, EmbeddedImagesAreEntriesOfTheArchive) {
  LoopbackTileServer server;
  TempDir dir;
  BinaryResult run = runFetching(dir, server,
                                 {"--layer", "std", "--superoverlay", "--embed", "--zoom", "12-14", DEFAULT_CENTRE[0],
                                  DEFAULT_CENTRE[1], "offline"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Archive archive = readArchive(dir.file("offline.kmz"));
  expectTree(archive, {{"std", "png", defaultCentreLevels(12, 14)}}, true);
  for (const std::string& path : defaultAreaTiles("std", "png", 12, 14)) {
    const std::string entry = "files/" + path.substr(std::string("/xyz/").size());
    ASSERT_TRUE(archive.entries.contains(entry)) << entry;
    EXPECT_EQ(archive.entries.at(entry), server.tileBytes(path)) << entry;
  }
}

// A viewer that honours Regions, following the tree's links from doc.kml,
// draws every point of the area in every view: straight down, at 60 and
// at 80 degrees of tilt, from 2,000 km down to 300 m. It draws the very
// overlays it draws of the flat document of the same plan, since a link's
// Region holds its whole subtree's boxes.
TEST(Superoverlay, NoViewOfTheTreeHasAHole) {
  TempDir dir;
  ASSERT_EQ(runLocal(dir, {"--layer", "std", "--superoverlay", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1], "tree"}).status,
            0);
  ASSERT_EQ(runLocal(dir, {"--layer", "std", DEFAULT_CENTRE[0], DEFAULT_CENTRE[1], "flat"}).status, 0);
  const Archive archive = readArchive(dir.file("tree.kmz"));
  const std::string flat = readFile(dir.file("flat.kml"));
  const DocumentLoader tree = [&archive](const std::string& address) -> std::optional<std::string> {
    auto found = archive.entries.find(address);
    if (found == archive.entries.end()) return std::nullopt;
    return found->second;
  };
  const DocumentLoader single = [&flat](const std::string& address) -> std::optional<std::string> {
    if (address == "doc.kml") return flat;
    return std::nullopt;
  };
  // The default window, 35_40_30 139_45_0, reaching 15" beyond its north
  // and east corner counts.
  const layers::HandCase& window = layers::HAND_DERIVED_TILES[0];
  auto degrees = [](std::int64_t seconds) { return static_cast<double>(seconds) / 3600; };
  const LodBox area{degrees(window.north + 15), degrees(window.south), degrees(window.east + 15), degrees(window.west)};
  auto names = [](const ViewReport& report) {
    std::multiset<std::string> drawn;
    for (const ActiveOverlay& overlay : report.active) drawn.insert(overlay.name);
    return drawn;
  };
  const LodEvaluator evaluator;
  for (double tilt : {0.0, 60.0, 80.0}) {
    for (const LookAt& view : viewsOver(tilt, area)) {
      const ViewReport report = evaluator.evaluate("doc.kml", tree, view, area);
      ASSERT_TRUE(report.errors.empty()) << report.errors.front();
      EXPECT_GT(report.samples, 0) << describe(view);
      EXPECT_EQ(report.holes, 0) << describe(view);
      EXPECT_EQ(names(report), names(evaluator.evaluate("doc.kml", single, view, area))) << describe(view);
    }
  }
}

}  // namespace
}  // namespace tilekml
