// Garmin custom maps end to end: one level of one layer fetched from a
// loopback tile server and composed into JPEG images of up to 4 x 4 tiles,
// checked against tile ranges and edges worked out with the standard Web
// Mercator formulas, and against what the server drew.
#include <gtest/gtest.h>
#include <kml/dom.h>
#include <turbojpeg.h>
#include <zip.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "e2e/fetching_run.h"
#include "support/kmz_reader.h"

namespace tilekml {
namespace {

using namespace testing;
using layers::HandLevel;

constexpr int TILE = 256;
constexpr std::size_t DEVICE_JPEG_LIMIT = 3'000'000;  // the device's 3 MB, read as the smaller reading

// ---- The standard Web Mercator formulas, n = 2^z ----

double tiles(int zoom) { return std::ldexp(1.0, zoom); }

// The latitude of Mercator pixel row position `row` (256 pixels a tile):
// atan(sinh(pi (1 - 2 y / n))) with y = row / 256.
double latitudeAtRow(double row, int zoom) {
  const double y = row / TILE;
  return std::atan(std::sinh(std::numbers::pi * (1 - 2 * y / tiles(zoom)))) * 180 / std::numbers::pi;
}
double longitudeAtColumn(double column, int zoom) { return column / TILE / tiles(zoom) * 360 - 180; }
double northEdge(int zoom, std::int64_t y) { return latitudeAtRow(static_cast<double>(y) * TILE, zoom); }
double westEdge(int zoom, std::int64_t x) { return longitudeAtColumn(static_cast<double>(x) * TILE, zoom); }

// The forward formulas, in pixels: n (1 - ln(tan(phi) + sec(phi)) / pi) / 2
// rows and n (lon + 180) / 360 columns, times 256.
double rowAtLatitude(double latitude, int zoom) {
  const double phi = latitude * std::numbers::pi / 180;
  return tiles(zoom) * (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2 * TILE;
}
double columnAtLongitude(double longitude, int zoom) { return tiles(zoom) * (longitude + 180) / 360 * TILE; }

// "--bbox" text for a box that meets exactly the given tiles: their outer
// edges pulled an eighth of a tile inwards.
std::string boxInside(const HandLevel& range) {
  const int z = range.zoom;
  const double inset = TILE / 8.0;
  char text[160];
  std::snprintf(text, sizeof text, "%.7f,%.7f,%.7f,%.7f",
                latitudeAtRow(static_cast<double>(range.yLast + 1) * TILE - inset, z),
                longitudeAtColumn(static_cast<double>(range.xFirst) * TILE + inset, z),
                latitudeAtRow(static_cast<double>(range.yFirst) * TILE + inset, z),
                longitudeAtColumn(static_cast<double>(range.xLast + 1) * TILE - inset, z));
  return text;
}

// "16/58192-58195/25798-25801"
std::string rangeName(const HandLevel& range) {
  return std::to_string(range.zoom) + "/" + std::to_string(range.xFirst) + "-" + std::to_string(range.xLast) + "/" +
         std::to_string(range.yFirst) + "-" + std::to_string(range.yLast);
}

// The map's images: 4 x 4 tiles counted from the level's north-west tile,
// cut short at the south and east, row by row.
std::vector<HandLevel> blocksOf(const HandLevel& level) {
  std::vector<HandLevel> blocks;
  for (std::int64_t y = level.yFirst; y <= level.yLast; y += 4) {
    for (std::int64_t x = level.xFirst; x <= level.xLast; x += 4) {
      blocks.push_back({level.zoom, x, std::min(x + 3, level.xLast), y, std::min(y + 3, level.yLast)});
    }
  }
  return blocks;
}

const HandLevel& defaultAreaAt(int zoom) {
  for (const HandLevel& level : layers::HAND_DERIVED_TILES[0].levels) {
    if (level.zoom == zoom) return level;
  }
  throw std::logic_error("no hand-derived level " + std::to_string(zoom));
}

std::int64_t tileCount(const HandLevel& range) {
  return (range.xLast - range.xFirst + 1) * (range.yLast - range.yFirst + 1);
}

// ---- The map read back: libzip for the archive, libkml for doc.kml ----

struct Overlay {
  std::string name;
  std::string href;
  int drawOrder = 0;
  bool hasRegion = false;
  double north = 0, south = 0, east = 0, west = 0;
};

struct GarminMap {
  std::vector<KmzEntry> entries;
  std::vector<Overlay> overlays;  // in the document's order
  std::string snippet;
  std::string description;

  const KmzEntry* entry(const std::string& name) const {
    for (const KmzEntry& e : entries) {
      if (e.name == name) return &e;
    }
    return nullptr;
  }
};

GarminMap readMap(const std::string& path) {
  GarminMap map;
  std::string error;
  map.entries = readKmz(path, error);
  EXPECT_FALSE(map.entries.empty()) << error;
  if (map.entries.empty()) return map;
  std::string errors;
  kmldom::KmlPtr root = kmldom::AsKml(kmldom::Parse(map.entries[0].bytes, &errors));
  EXPECT_TRUE(root) << "libkml does not read " << map.entries[0].name << ": " << errors;
  if (!root) return map;
  kmldom::DocumentPtr document = kmldom::AsDocument(root->get_feature());
  EXPECT_TRUE(document) << "the root feature is a Document";
  if (!document) return map;
  if (document->has_snippet()) map.snippet = document->get_snippet()->get_text();
  map.description = document->get_description();
  std::vector<kmldom::FeaturePtr> pending;
  for (std::size_t i = document->get_feature_array_size(); i-- > 0;)
    pending.push_back(document->get_feature_array_at(i));
  while (!pending.empty()) {
    kmldom::FeaturePtr feature = pending.back();
    pending.pop_back();
    if (kmldom::ContainerPtr container = kmldom::AsContainer(feature)) {
      for (std::size_t i = container->get_feature_array_size(); i-- > 0;) {
        pending.push_back(container->get_feature_array_at(i));
      }
    } else if (kmldom::GroundOverlayPtr ground = kmldom::AsGroundOverlay(feature)) {
      Overlay overlay;
      overlay.name = ground->get_name();
      overlay.href = ground->has_icon() ? ground->get_icon()->get_href() : "";
      overlay.drawOrder = ground->get_draworder();
      overlay.hasRegion = ground->has_region();
      if (kmldom::LatLonBoxPtr box = ground->get_latlonbox()) {
        overlay.north = box->get_north();
        overlay.south = box->get_south();
        overlay.east = box->get_east();
        overlay.west = box->get_west();
      }
      map.overlays.push_back(overlay);
    } else {
      ADD_FAILURE() << "a feature other than a GroundOverlay: " << feature->get_name();
    }
  }
  return map;
}

// ---- JPEG, read with TurboJPEG directly ----

struct JpegFrame {
  std::vector<std::uint8_t> frameMarkers;  // the SOFn markers before the scan
  int width = 0;
  int height = 0;
};

// Walks the marker segments from SOI to the first scan.
JpegFrame frameOf(const std::string& jpeg) {
  JpegFrame frame;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(jpeg[at]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return frame;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && byte(at) == 0xFF) {
    const std::uint8_t marker = byte(at + 1);
    const std::size_t length = static_cast<std::size_t>(byte(at + 2)) << 8 | byte(at + 3);
    if (marker == 0xDA) break;
    // SOF0 to SOF15, leaving out DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
        at + 9 <= jpeg.size()) {
      frame.frameMarkers.push_back(marker);
      frame.height = byte(at + 5) << 8 | byte(at + 6);
      frame.width = byte(at + 7) << 8 | byte(at + 8);
    }
    at += 2 + length;
  }
  return frame;
}

struct HandleDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y, int channel = 0) const {
    return pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                      static_cast<std::size_t>(channels) +
                  static_cast<std::size_t>(channel)];
  }
};

// The whole image as grey (TJPF_GRAY: the luminance) or RGB.
Image decodeJpeg(const std::string& jpeg, int format) {
  Image image;
  std::unique_ptr<void, HandleDestroy> decoder(tjInitDecompress());
  const auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
  const auto size = static_cast<unsigned long>(jpeg.size());
  int subsampling = 0;
  int colours = 0;
  if (!decoder ||
      tjDecompressHeader3(decoder.get(), data, size, &image.width, &image.height, &subsampling, &colours) != 0) {
    ADD_FAILURE() << "TurboJPEG does not read the image's header";
    return {};
  }
  image.channels = format == TJPF_GRAY ? 1 : 3;
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                      static_cast<std::size_t>(image.channels));
  if (tjDecompress2(decoder.get(), data, size, image.pixels.data(), image.width, 0, image.height, format, 0) != 0) {
    ADD_FAILURE() << "TurboJPEG does not decode the image: " << tjGetErrorStr2(decoder.get());
    return {};
  }
  return image;
}

// ---- Runs ----

std::vector<std::string> garminRun(const std::string& layer, std::vector<std::string> options,
                                   const std::string& name) {
  std::vector<std::string> arguments = {"--layer", layer, "--garmin"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(name);
  return arguments;
}

std::vector<std::string> atDefaultArea(std::vector<std::string> options) {
  options.push_back("35_40_30");
  options.push_back("139_45_0");
  return options;
}

std::vector<std::string> inBox(const HandLevel& range, std::vector<std::string> options) {
  options.push_back("--bbox");
  options.push_back(boxInside(range));
  return options;
}

// Every overlay against the blocks it should be, in order: its name, its
// image entry, LatLonBox, drawOrder, and the image's frame.
void expectBlocks(const GarminMap& map, const std::vector<HandLevel>& blocks, int drawOrder) {
  ASSERT_EQ(map.overlays.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const HandLevel& block = blocks[i];
    const Overlay& overlay = map.overlays[i];
    SCOPED_TRACE(rangeName(block));
    EXPECT_EQ(overlay.name, rangeName(block));
    char href[32];
    std::snprintf(href, sizeof href, "files/%03zu.jpg", i + 1);
    EXPECT_EQ(overlay.href, href);
    EXPECT_EQ(overlay.drawOrder, drawOrder);
    EXPECT_FALSE(overlay.hasRegion) << "a device reads no Region";
    EXPECT_NEAR(overlay.north, northEdge(block.zoom, block.yFirst), 1e-9);
    EXPECT_NEAR(overlay.south, northEdge(block.zoom, block.yLast + 1), 1e-9);
    EXPECT_NEAR(overlay.west, westEdge(block.zoom, block.xFirst), 1e-9);
    EXPECT_NEAR(overlay.east, westEdge(block.zoom, block.xLast + 1), 1e-9);

    const KmzEntry* image = map.entry(overlay.href);
    ASSERT_NE(image, nullptr) << overlay.href << " is not in the archive";
    EXPECT_LT(image->bytes.size(), DEVICE_JPEG_LIMIT);
    const JpegFrame frame = frameOf(image->bytes);
    EXPECT_EQ(frame.frameMarkers, std::vector<std::uint8_t>{0xC0}) << "one baseline frame";
    EXPECT_EQ(image->bytes.find("\xFF\xC2"), std::string::npos) << "no progressive frame anywhere";
    EXPECT_EQ(frame.width, static_cast<int>(block.xLast - block.xFirst + 1) * TILE);
    EXPECT_EQ(frame.height, static_cast<int>(block.yLast - block.yFirst + 1) * TILE);
    EXPECT_LE(frame.width, 1024);
    EXPECT_LE(frame.height, 1024);
  }
}

// The archive holds doc.kml first, then exactly the images the overlays
// show, and no other KML.
void expectEntries(const GarminMap& map) {
  ASSERT_FALSE(map.entries.empty());
  EXPECT_EQ(map.entries[0].name, "doc.kml");
  std::set<std::string> images;
  for (std::size_t i = 1; i < map.entries.size(); ++i) {
    EXPECT_FALSE(map.entries[i].name.ends_with(".kml")) << map.entries[i].name << ": a device reads only doc.kml";
    images.insert(map.entries[i].name);
  }
  std::set<std::string> shown;
  for (const Overlay& overlay : map.overlays) shown.insert(overlay.href);
  EXPECT_EQ(images, shown);
  EXPECT_EQ(images.size(), map.entries.size() - 1) << "each image once";
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// `line` is a whole line of the console's output.
bool hasLine(const std::string& out, const std::string& line) {
  return out.starts_with(line + "\r\n") || contains(out, "\r\n" + line + "\r\n");
}

// ---- Painters ----

// One colour a tile, different from tile to tile: quick for the server to
// encode as PNG.
Pixels tileColour(const ServedTile& tile) {
  return plainPixels(static_cast<std::uint8_t>(tile.x * 37), static_cast<std::uint8_t>(tile.y * 53), 200);
}

// Photo-like grain, a few tiles of it copied: quick for the server to paint
// and encode as JPEG, and images of some hundreds of kilobytes.
TilePainter grainPainter() {
  auto grain = std::make_shared<std::vector<Pixels>>();
  std::mt19937 noise(7);
  for (int i = 0; i < 8; ++i) {
    Pixels pixels = plainPixels(128, 128, 128);
    for (std::uint8_t& byte : pixels.bytes) byte = static_cast<std::uint8_t>(96 + noise() % 64);
    grain->push_back(std::move(pixels));
  }
  return [grain](const ServedTile& tile) { return (*grain)[static_cast<std::size_t>(tile.x + tile.y) % 8]; };
}

LoopbackTileServer::Options painting(TilePainter painter) {
  LoopbackTileServer::Options options;
  options.painter = std::move(painter);
  return options;
}

// ---- The default area ----

class GarminDefaultArea : public ::testing::Test {
 protected:
  LoopbackTileServer server_{painting(tileColour)};
  TempDir dir_;
  const HandLevel& level_ = defaultAreaAt(16);
};

TEST_F(GarminDefaultArea, BlocksOfFourByFourTilesFromTheNorthWestTile) {
  // 33 x 21 tiles: 8 blocks of four columns and one of one, 5 blocks of four
  // rows and one of one.
  ASSERT_EQ(tileCount(level_), 693);
  const std::vector<HandLevel> blocks = blocksOf(level_);
  ASSERT_EQ(blocks.size(), 54u);
  ASSERT_EQ(rangeName(blocks.front()), "16/58192-58195/25798-25801");
  ASSERT_EQ(rangeName(blocks[8]), "16/58224-58224/25798-25801");
  ASSERT_EQ(rangeName(blocks.back()), "16/58224-58224/25818-25818");

  BinaryResult result = runFetching(dir_, server_, garminRun("std", atDefaultArea({"--zoom", "16"}), "tokyo"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(server_.counters().requests, 693);
  EXPECT_TRUE(hasLine(result.out, "標準地図 std ズーム 16: 画像 54 枚 (タイル 693 枚)")) << result.out;
  EXPECT_TRUE(hasLine(result.out, "画像 54 枚")) << result.out;
  EXPECT_TRUE(hasLine(result.out, "書き出し: tokyo.kmz")) << result.out;
  EXPECT_FALSE(contains(result.out, "品質")) << "no quality was lowered";

  const GarminMap map = readMap(dir_.file("tokyo.kmz"));
  expectEntries(map);
  expectBlocks(map, blocks, 51);
  // GSI's credit, the note that the tiles were processed, and that the
  // copies are for the user's own use.
  const std::string credit = map.snippet + "\n" + map.description;
  EXPECT_TRUE(contains(credit, "出典：国土地理院")) << credit;
  EXPECT_TRUE(contains(credit, "地理院タイル（標準地図）を加工して作成")) << credit;
  EXPECT_TRUE(contains(credit, "利用者自身の利用")) << credit;
}

// Without --zoom, the finest level of std (2-18) whose images fit the
// default 100: zoom 18 needs 32 x 20 = 640 images (128 x 80 tiles), zoom
// 17 17 x 10 = 170 (65 x 40 tiles), zoom 16 9 x 6 = 54.
TEST_F(GarminDefaultArea, WithoutZoomTheFinestLevelThatFitsFromTheCache) {
  ASSERT_EQ(runFetching(dir_, server_, garminRun("std", atDefaultArea({"--zoom", "16"}), "first")).status, 0);
  server_.resetCounters();
  BinaryResult again = runFetching(dir_, server_, garminRun("std", atDefaultArea({"--draw-order", "77"}), "again"));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(hasLine(again.out, "標準地図 std ズーム 16: 画像 54 枚 (タイル 693 枚)")) << again.out;
  EXPECT_EQ(server_.counters().requests, 0) << "every tile from the cache";
  const GarminMap map = readMap(dir_.file("again.kmz"));
  expectEntries(map);
  expectBlocks(map, blocksOf(level_), 77);
}

// The image limit moves the level: 170 images at zoom 17 fit a limit of 170
// and not one of 169.
TEST(GarminLevel, TheFinestLevelWithinTheImageLimitAsked) {
  LoopbackTileServer server(painting(tileColour));
  struct Case {
    const char* limit;
    int zoom;
    std::size_t images;
  };
  for (const Case& c : {Case{"170", 17, 170}, Case{"169", 16, 54}}) {
    SCOPED_TRACE(c.limit);
    TempDir dir;
    BinaryResult result = runFetching(dir, server, garminRun("std", atDefaultArea({"--max-images", c.limit}), "level"));
    ASSERT_EQ(result.status, 0) << result.err;
    const HandLevel& level = defaultAreaAt(c.zoom);
    EXPECT_TRUE(hasLine(result.out, "標準地図 std ズーム " + std::to_string(c.zoom) + ": 画像 " +
                                        std::to_string(c.images) + " 枚 (タイル " + std::to_string(tileCount(level)) +
                                        " 枚)"))
        << result.out;
    const GarminMap map = readMap(dir.file("level.kmz"));
    EXPECT_EQ(map.overlays.size(), c.images);
    std::vector<std::string> names;
    for (const Overlay& overlay : map.overlays) names.push_back(overlay.name);
    std::vector<std::string> expected;
    for (const HandLevel& block : blocksOf(level)) expected.push_back(rangeName(block));
    EXPECT_EQ(names, expected);
  }
}

// ---- Refusals: exit 2, one line, no request, nothing written ----

TEST(GarminRefusal, PlansThatCannotBeMadeAreRefusedBeforeAnyFetch) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> said;
  };
  const std::vector<std::string> area = {"35_40_30", "139_45_0", "map"};
  auto with = [&](std::vector<std::string> options) {
    options.insert(options.end(), area.begin(), area.end());
    return options;
  };
  const Case CASES[] = {
      // 640 images at zoom 18; 170 at 17 is over 100 as well, 54 at 16 fits.
      {with({"--layer", "std", "--garmin", "--zoom", "18"}), {"640", "100", "16"}},
      {with({"--layer", "std", "--garmin", "--zoom", "18", "--max-images", "500"}), {"640", "500", "17"}},
      {with({"--layer", "std", "--garmin", "--max-images", "0"}), {"--max-images"}},
      {with({"--layer", "std", "--garmin", "--max-images", "501"}), {"--max-images"}},
      {with({"--layer", "std", "--garmin", "--jpeg-quality", "0"}), {"--jpeg-quality"}},
      {with({"--layer", "std", "--garmin", "--draw-order", "100"}), {"--draw-order"}},
      {with({"--layer", "std,pale", "--garmin"}), {"one layer"}},
      {with({"--garmin"}), {"--layer"}},
      {with({"--layer", "std", "--garmin", "--zoom", "14-16"}), {"one level"}},
      {with({"--layer", "std", "--garmin", "--embed"}), {"--embed"}},
      {with({"--layer", "std", "--garmin", "--superoverlay"}), {"--superoverlay"}},
      {with({"--layer", "std", "--max-images", "50"}), {"--garmin"}},
  };
  LoopbackTileServer server;
  for (const Case& c : CASES) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    TempDir dir;
    BinaryResult result = runFetching(dir, server, c.arguments);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (const std::string& part : c.said) EXPECT_TRUE(contains(result.err, part)) << result.err;
    EXPECT_TRUE(leftBesideStores(dir).empty()) << "nothing written";
  }
  EXPECT_EQ(server.counters().requests, 0);
}

// ---- Where the pixels land ----

// Dark lines at latitudes and longitudes; each tile paints the pixel rows
// and columns whose span holds one.
struct Lines {
  std::vector<double> latitudes;
  std::vector<double> longitudes;
};

Pixels linePixels(const ServedTile& tile, const Lines& lines) {
  Pixels pixels = plainPixels(255, 255, 255);
  const std::int64_t top = tile.y * TILE;
  const std::int64_t left = tile.x * TILE;
  for (double latitude : lines.latitudes) {
    const std::int64_t row = static_cast<std::int64_t>(std::floor(rowAtLatitude(latitude, tile.z))) - top;
    if (row < 0 || row >= TILE) continue;
    std::fill_n(pixels.bytes.begin() + row * TILE * 3, TILE * 3, std::uint8_t{0});
  }
  for (double longitude : lines.longitudes) {
    const std::int64_t column = static_cast<std::int64_t>(std::floor(columnAtLongitude(longitude, tile.z))) - left;
    if (column < 0 || column >= TILE) continue;
    for (std::int64_t row = 0; row < TILE; ++row) {
      std::fill_n(pixels.bytes.begin() + (row * TILE + column) * 3, 3, std::uint8_t{0});
    }
  }
  return pixels;
}

// Two lines each way in every tile, 40 and 170 pixels into its rows and 60
// and 190 into its columns (at the pixels' centres), far from any block's
// edge.
Lines linesThrough(const HandLevel& range) {
  Lines lines;
  for (std::int64_t y = range.yFirst; y <= range.yLast; ++y) {
    for (double into : {40.5, 170.5})
      lines.latitudes.push_back(latitudeAtRow(static_cast<double>(y) * TILE + into, range.zoom));
  }
  for (std::int64_t x = range.xFirst; x <= range.xLast; ++x) {
    for (double into : {60.5, 190.5}) {
      lines.longitudes.push_back(longitudeAtColumn(static_cast<double>(x) * TILE + into, range.zoom));
    }
  }
  return lines;
}

// The mean darkness (255 - luminance) of each row, or of each column.
std::vector<double> darkness(const Image& grey, bool ofRows) {
  std::vector<double> profile(static_cast<std::size_t>(ofRows ? grey.height : grey.width), 0.0);
  for (int y = 0; y < grey.height; ++y) {
    for (int x = 0; x < grey.width; ++x) profile[static_cast<std::size_t>(ofRows ? y : x)] += 255 - grey.at(x, y);
  }
  for (double& value : profile) value /= ofRows ? grey.width : grey.height;
  return profile;
}

// The line near `expected` (within 16 pixels): the darkest place there,
// refined to the centre of the darkness above the window's floor two
// pixels either side of it; nothing when no line is there.
std::optional<double> lineNear(const std::vector<double>& profile, double expected) {
  const auto last = static_cast<std::ptrdiff_t>(profile.size()) - 1;
  const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, std::lround(expected) - 16);
  const std::ptrdiff_t to = std::min<std::ptrdiff_t>(last, std::lround(expected) + 16);
  std::ptrdiff_t darkest = from;
  double floor = profile[static_cast<std::size_t>(from)];
  for (std::ptrdiff_t i = from; i <= to; ++i) {
    if (profile[static_cast<std::size_t>(i)] > profile[static_cast<std::size_t>(darkest)]) darkest = i;
    floor = std::min(floor, profile[static_cast<std::size_t>(i)]);
  }
  // A line across the image is black over all of it, shared by two rows at
  // most.
  if (profile[static_cast<std::size_t>(darkest)] - floor < 80) return std::nullopt;
  double weight = 0;
  double moment = 0;
  for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, darkest - 2); i <= std::min(last, darkest + 2); ++i) {
    const double w = profile[static_cast<std::size_t>(i)] - floor;
    weight += w;
    moment += w * static_cast<double>(i);
  }
  return moment / weight;
}

// Every line lies within one pixel of the row (or column) that its block's
// LatLonBox gives it: row = (N - lat) / (N - S) * H - 0.5.
void expectLinesInPlace(const TempDir& dir, const std::string& name, const Lines& lines, std::size_t blocks) {
  const GarminMap map = readMap(dir.file(name));
  ASSERT_EQ(map.overlays.size(), blocks);
  std::vector<int> latitudeSeen(lines.latitudes.size());
  std::vector<int> longitudeSeen(lines.longitudes.size());
  for (const Overlay& overlay : map.overlays) {
    SCOPED_TRACE(overlay.name);
    const KmzEntry* entry = map.entry(overlay.href);
    ASSERT_NE(entry, nullptr);
    const Image grey = decodeJpeg(entry->bytes, TJPF_GRAY);
    ASSERT_GT(grey.width, 0);
    const std::vector<double> rows = darkness(grey, true);
    const std::vector<double> columns = darkness(grey, false);
    for (std::size_t i = 0; i < lines.latitudes.size(); ++i) {
      const double latitude = lines.latitudes[i];
      if (latitude >= overlay.north || latitude <= overlay.south) continue;
      ++latitudeSeen[i];
      const double expected = (overlay.north - latitude) / (overlay.north - overlay.south) * grey.height - 0.5;
      const std::optional<double> found = lineNear(rows, expected);
      ASSERT_TRUE(found) << "no line near row " << expected << " (latitude " << latitude << ")";
      EXPECT_NEAR(*found, expected, 1.0) << "latitude " << latitude;
    }
    for (std::size_t i = 0; i < lines.longitudes.size(); ++i) {
      const double longitude = lines.longitudes[i];
      if (longitude <= overlay.west || longitude >= overlay.east) continue;
      ++longitudeSeen[i];
      const double expected = (longitude - overlay.west) / (overlay.east - overlay.west) * grey.width - 0.5;
      const std::optional<double> found = lineNear(columns, expected);
      ASSERT_TRUE(found) << "no line near column " << expected << " (longitude " << longitude << ")";
      EXPECT_NEAR(*found, expected, 1.0) << "longitude " << longitude;
    }
  }
  // Each latitude crosses every block of its block row, each longitude every
  // block of its column.
  for (int seen : latitudeSeen) EXPECT_GT(seen, 0);
  for (int seen : longitudeSeen) EXPECT_GT(seen, 0);
}

TEST(GarminPixels, LinesFallWhereTheLatLonBoxPutsThem) {
  struct Case {
    const char* what;
    HandLevel tiles;
    std::size_t blocks;
  };
  const Case CASES[] = {
      // 36.6 to 45.1 degrees north: a block's four tile rows there span
      // 4.4 degrees, and Mercator rows left as they are would lie up to 8
      // pixels off.
      {"zoom 8, 5 x 13 tiles", {8, 224, 228, 92, 104}, 2 * 4},
      {"zoom 16, 6 x 6 tiles", {16, 58200, 58205, 25800, 25805}, 2 * 2},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    const Lines lines = linesThrough(c.tiles);
    LoopbackTileServer::Options options;
    options.painter = [&lines](const ServedTile& tile) { return linePixels(tile, lines); };
    LoopbackTileServer server(options);
    TempDir dir;
    BinaryResult result =
        runFetching(dir, server, garminRun("std", inBox(c.tiles, {"--zoom", std::to_string(c.tiles.zoom)}), "lines"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(server.counters().requests, tileCount(c.tiles));
    expectLinesInPlace(dir, "lines.kmz", lines, c.blocks);
  }
}

// ---- Missing tiles and transparency ----

// 8 x 5 tiles at zoom 16: blocks A (58200-58203, 25800-25803), B (the
// next four columns), and below them C and D, one tile row each.
TEST(GarminImages, MissingTilesAreWhiteAndABlockWithoutTilesHasNoImage) {
  const HandLevel area{16, 58200, 58207, 25800, 25804};
  const std::uint8_t FILL[3] = {40, 90, 160};
  LoopbackTileServer::Options options;
  // The bottom row's tiles: the west half transparent black, the east half
  // black at alpha 128; the others one opaque colour.
  options.painter = [&](const ServedTile& tile) {
    if (tile.y != area.yLast) return plainPixels(FILL[0], FILL[1], FILL[2]);
    Pixels pixels;
    pixels.channels = 4;
    pixels.bytes.assign(TILE * TILE * 4, 0);
    for (std::size_t row = 0; row < TILE; ++row) {
      for (std::size_t column = TILE / 2; column < TILE; ++column) pixels.bytes[(row * TILE + column) * 4 + 3] = 128;
    }
    return pixels;
  };
  LoopbackTileServer server(options);
  for (std::int64_t x = 58204; x <= 58207; ++x) {
    for (std::int64_t y = 25800; y <= 25803; ++y)
      server.setFault(tilePathOf("std", 16, x, y, "png"), TileFault::NOT_FOUND);
  }
  server.setFault(tilePathOf("std", 16, 58201, 25801, "png"), TileFault::NOT_FOUND);

  TempDir dir;
  BinaryResult result = runFetching(dir, server, garminRun("std", inBox(area, {"--zoom", "16"}), "holes"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(contains(result.out, "ズーム 16: 画像 4 枚 (タイル 40 枚)")) << result.out;
  EXPECT_TRUE(contains(result.out, "ズーム 16: 23枚 (無し 17)")) << result.out;
  EXPECT_TRUE(hasLine(result.out, "画像 3 枚")) << result.out;

  const GarminMap map = readMap(dir.file("holes.kmz"));
  expectEntries(map);
  expectBlocks(
      map, {{16, 58200, 58203, 25800, 25803}, {16, 58200, 58203, 25804, 25804}, {16, 58204, 58207, 25804, 25804}}, 51);
  if (map.overlays.size() != 3) return;

  // The mean of each channel over a square well inside one tile of an image
  // (a few pixels of margin for the resampling and the JPEG's blocks).
  auto meanIn = [](const Image& rgb, int tileColumn, int tileRow, int left, int right, int channel) {
    double sum = 0;
    int count = 0;
    for (int y = tileRow * TILE + 16; y < tileRow * TILE + TILE - 16; ++y) {
      for (int x = tileColumn * TILE + left; x < tileColumn * TILE + right; ++x) {
        sum += rgb.at(x, y, channel);
        ++count;
      }
    }
    return sum / count;
  };
  const Image a = decodeJpeg(map.entry(map.overlays[0].href)->bytes, TJPF_RGB);
  ASSERT_EQ(a.width, 1024);
  for (int channel = 0; channel < 3; ++channel) {
    SCOPED_TRACE(channel);
    EXPECT_NEAR(meanIn(a, 1, 1, 16, 240, channel), 255, 3) << "the missing tile is white";
    EXPECT_NEAR(meanIn(a, 0, 0, 16, 240, channel), FILL[channel], 3);
    EXPECT_NEAR(meanIn(a, 3, 3, 16, 240, channel), FILL[channel], 3);
  }
  for (std::size_t image = 1; image < 3; ++image) {
    const Image rgb = decodeJpeg(map.entry(map.overlays[image].href)->bytes, TJPF_RGB);
    ASSERT_EQ(rgb.width, 1024);
    for (int column = 0; column < 4; ++column) {
      for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(map.overlays[image].name + " tile " + std::to_string(column));
        EXPECT_NEAR(meanIn(rgb, column, 0, 16, 112, channel), 255, 3) << "transparent is white";
        // Black at 128/255 over white: 255 * 127 / 255.
        EXPECT_NEAR(meanIn(rgb, column, 0, 144, 240, channel), 127, 3) << "half transparent is grey";
      }
    }
  }
}

// ---- A route ----

// An L along tile centres at zoom 14, 12 tiles east along row 6440, then 12
// tiles south down column 14552, in a corridor of 100 m (a tile is about
// 2 km there): the corridor is row 6440 from column 14540 to 14552 and
// column 14552 from row 6440 to 6452, 25 tiles. The 13 x 13 tiles of its
// box make 4 x 4 blocks from 14540/6440; only the top row of blocks and
// the one-column blocks of column 14552 hold corridor tiles: 7 images.
TEST(GarminRoute, OnlyBlocksThatHoldTheCorridorHaveImages) {
  constexpr int zoom = 14;
  constexpr std::int64_t x0 = 14540, y0 = 6440, x1 = 14552, y1 = 6452;
  auto centre = [](std::int64_t x, std::int64_t y) {
    char point[96];
    std::snprintf(point, sizeof point, "<trkpt lat=\"%.9f\" lon=\"%.9f\"/>",
                  latitudeAtRow((static_cast<double>(y) + 0.5) * TILE, zoom),
                  longitudeAtColumn((static_cast<double>(x) + 0.5) * TILE, zoom));
    return std::string(point);
  };
  TempDir dir;
  const std::string route = dir.file("route.gpx");
  writeFile(route,
            "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>" +
                centre(x0, y0) + centre(x1, y0) + centre(x1, y1) + "</trkseg></trk></gpx>\n");
  LoopbackTileServer server(painting(tileColour));
  BinaryResult result = runFetching(
      dir, server, garminRun("std", {"--zoom", std::to_string(zoom), "--gpx", route, "--corridor", "0.1"}, "route"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(hasLine(result.out, "標準地図 std ズーム 14: 画像 7 枚 (タイル 25 枚)")) << result.out;

  std::set<std::string> corridor;
  for (std::int64_t x = x0; x <= x1; ++x) corridor.insert(tilePathOf("std", zoom, x, y0, "png"));
  for (std::int64_t y = y0; y <= y1; ++y) corridor.insert(tilePathOf("std", zoom, x1, y, "png"));
  std::set<std::string> asked;
  for (const RequestRecord& request : server.requests()) asked.insert(request.path);
  EXPECT_EQ(asked, corridor) << "only the corridor's tiles are fetched";

  const GarminMap map = readMap(dir.file("route.kmz"));
  expectEntries(map);
  expectBlocks(map,
               {{zoom, x0, x0 + 3, y0, y0 + 3},
                {zoom, x0 + 4, x0 + 7, y0, y0 + 3},
                {zoom, x0 + 8, x0 + 11, y0, y0 + 3},
                {zoom, x1, x1, y0, y0 + 3},
                {zoom, x1, x1, y0 + 4, y0 + 7},
                {zoom, x1, x1, y0 + 8, y0 + 11},
                {zoom, x1, x1, y1, y1}},
               51);
  if (map.overlays.empty()) return;

  // In the first image the corridor's row has the server's colours and the
  // rows below it, outside the corridor, are white.
  const Image first = decodeJpeg(map.entry(map.overlays[0].href)->bytes, TJPF_RGB);
  ASSERT_EQ(first.width, 4 * TILE);
  auto meanOfTile = [&first](int column, int row, int channel) {
    double sum = 0;
    int count = 0;
    for (int y = row * TILE + 16; y < (row + 1) * TILE - 16; ++y) {
      for (int x = column * TILE + 16; x < (column + 1) * TILE - 16; ++x) {
        sum += first.at(x, y, channel);
        ++count;
      }
    }
    return sum / count;
  };
  for (int column = 0; column < 4; ++column) {
    SCOPED_TRACE(column);
    const Pixels drawn = tileColour({"std", zoom, x0 + column, y0, "png"});
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(meanOfTile(column, 0, channel), drawn.bytes[static_cast<std::size_t>(channel)], 3);
      for (int row = 1; row < 4; ++row) EXPECT_NEAR(meanOfTile(column, row, channel), 255, 3) << "row " << row;
    }
  }
}

// A block of noise at quality 100 is the largest JPEG a block makes (about
// 2.4 MB with 4:2:0 chroma); it still fits the device's 3 MB as asked, so
// the quality stays.
TEST(GarminImages, NoiseAtQualityHundredFitsWithoutLowering) {
  const HandLevel area{16, 58200, 58203, 25800, 25803};
  LoopbackTileServer::Options options;
  options.painter = [](const ServedTile& tile) {
    Pixels pixels;
    pixels.bytes.resize(TILE * TILE * 3);
    std::mt19937 noise(static_cast<std::uint32_t>(tile.x * 31 + tile.y));
    for (std::uint8_t& byte : pixels.bytes) byte = (noise() & 1) != 0 ? 255 : 0;
    return pixels;
  };
  LoopbackTileServer server(options);
  TempDir dir;
  BinaryResult result =
      runFetching(dir, server, garminRun("std", inBox(area, {"--zoom", "16", "--jpeg-quality", "100"}), "noise"));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(contains(result.out, "品質")) << result.out;
  const GarminMap map = readMap(dir.file("noise.kmz"));
  expectBlocks(map, {area}, 51);
  ASSERT_EQ(map.entries.size(), 2u);
  EXPECT_GT(map.entries[1].bytes.size(), 2'000'000u) << "the noise reached the image";
}

// ---- A killed run ----

// The path of a file the tool holds open in `dir`, outside its cache and
// stores: the temporary of the map being written.
std::optional<std::string> outputBeingWritten(pid_t pid, const TempDir& dir) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (error || !target.starts_with(dir.path() + "/")) continue;
    const std::string name = target.substr(dir.path().size() + 1);
    if (name.starts_with(".cache/") || name.starts_with(".user/") || name.starts_with(".machine/")) continue;
    return fd.path().string();
  }
  return std::nullopt;
}

// Waits until the tool's output has grown past `bytes`; false when the tool
// ended first or the time is up.
bool waitForOutputPast(pid_t pid, const TempDir& dir, off_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + EVENT_TIMEOUT;
  while (std::chrono::steady_clock::now() < deadline) {
    if (kill(pid, 0) != 0) return false;
    if (std::optional<std::string> fd = outputBeingWritten(pid, dir)) {
      struct stat status {};
      if (stat(fd->c_str(), &status) == 0 && status.st_size > bytes) return true;
    }
    std::this_thread::yield();
  }
  return false;
}

// Photo tiles of grain make an archive of some megabytes, written for a
// while after the fetch.
TEST(GarminKilled, AKilledRunLeavesNoFileAndTheCacheServesTheNextRun) {
  LoopbackTileServer server(painting(grainPainter()));
  TempDir dir;
  const std::vector<std::string> arguments = garminRun("seamlessphoto", atDefaultArea({"--zoom", "16"}), "killed");
  // While the tiles are fetched, at moments spread over the fetch (each run
  // asks for all 693 again).
  std::mt19937 random(20261219);
  for (int kill = 0; kill < 3; ++kill) {
    server.resetCounters();
    const int answers = std::uniform_int_distribution<int>(0, 692)(random);
    BinaryRun run{"", dir.path(), fetchingEnvironment(dir, server),
                  garminRun("seamlessphoto", atDefaultArea({"--zoom", "16", "--refresh"}), "killed")};
    run.inputClosed = true;
    ChildProcess child(run);
    ASSERT_TRUE(server.waitUntil([&](const ServerCounters& c) { return c.answered >= answers; }));
    child.signal(SIGKILL);
    child.wait();
    EXPECT_TRUE(leftBesideStores(dir).empty()) << "after " << answers << " answers";
  }
  // Then with every tile cached, while the images are written.
  ASSERT_EQ(runFetching(dir, server, garminRun("seamlessphoto", atDefaultArea({"--zoom", "16"}), "filled")).status, 0);
  std::filesystem::remove(dir.file("filled.kmz"));
  server.resetCounters();
  {
    BinaryRun run{"", dir.path(), fetchingEnvironment(dir, server), arguments};
    run.inputClosed = true;
    ChildProcess child(run);
    // The archive reaches its file a megabyte at a time.
    ASSERT_TRUE(waitForOutputPast(child.pid(), dir, 0)) << "the map being written";
    child.signal(SIGKILL);
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    EXPECT_TRUE(leftBesideStores(dir).empty()) << "no map and no temporary";
  }
  BinaryResult whole = runFetching(dir, server, arguments);
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(server.counters().requests, 0);
  const GarminMap map = readMap(dir.file("killed.kmz"));
  expectEntries(map);
  expectBlocks(map, blocksOf(defaultAreaAt(16)), 51);
}

// ---- Memory ----

std::int64_t archiveEntries(const std::string& path) {
  int code = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &code), zip_discard);
  return archive ? zip_get_num_entries(archive.get(), 0) : -1;
}

// Blocks are composed, encoded and written one at a time: 500 images of
// about a megapixel each, far more than 64 MiB in all, in a small process.
// Memory figures mean nothing under the sanitizers, whose shadow memory is
// counted as the tool's.
TEST(GarminMemory, FiveHundredImagesInLittleMemory) {
  if (!peakMemoryIsMeasured()) GTEST_SKIP() << "peak memory is measured in the plain build only";
  // 100 x 80 tiles at zoom 17: 25 x 20 blocks.
  const HandLevel area{17, 116385, 116484, 51597, 51676};
  LoopbackTileServer server(painting(grainPainter()));
  TempDir dir;
  BinaryRun run{"", dir.path(), fetchingEnvironment(dir, server),
                garminRun("seamlessphoto", inBox(area, {"--zoom", "17", "--max-images", "500"}), "big")};
  run.inputClosed = true;
  run.limit = std::chrono::minutes(10);  // thousands of tiles on a busy machine
  BinaryResult result = runBinary(run);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(server.counters().bodies, tileCount(area));
  EXPECT_TRUE(hasLine(result.out, "画像 500 枚")) << result.out;
  EXPECT_EQ(archiveEntries(dir.file("big.kmz")), 501);
  const auto archive = std::filesystem::file_size(dir.file("big.kmz"));
  EXPECT_GT(archive, 64u << 20) << "the images are in the archive";
  EXPECT_LT(result.peakResidentKiB, 64 * 1024) << "500 images, an archive of " << archive << " bytes";
  RecordProperty("peakResidentKiB", static_cast<int>(result.peakResidentKiB));
}

}  // namespace
}  // namespace tilekml
