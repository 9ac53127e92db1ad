#include "cli/live_choices.h"

#include <charconv>
#include <string>

#include "cli/quoted_argument.h"
#include "fetch/fetch_limits.h"
#include "layers/geo_box.h"
#include "layers/gpx_route.h"
#include "layers/level_plan.h"
#include "layers/route_corridor.h"

namespace tilekml {
namespace {

// The Garmin limits: the images a device shows (most 100, some 500), a
// JPEG's quality, and the drawOrder the device takes.
constexpr int MAX_GARMIN_IMAGES = 500;
constexpr int MAX_DRAW_ORDER = 99;
constexpr int MAX_JPEG_QUALITY = 100;

// A whole number from `least` to `most`, written in plain digits.
Result<int> readWhole(std::string_view option, const std::string& text, int least, int most) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < least || value > most) {
    return Refusal{std::string(option) + ": " + quotedArgument(text) + " is not a whole number from " +
                   std::to_string(least) + " to " + std::to_string(most)};
  }
  return value;
}

// Sets `target` from the option's text when it was given.
Result<> readOptional(std::string_view option, const std::optional<std::string>& text, int least, int most,
                      int& target) {
  if (!text) return DONE;
  Result<int> value = readWhole(option, *text, least, most);
  if (!value.ok()) return value.refusal();
  target = value.value();
  return DONE;
}

Result<layers::GarminChoice> readGarmin(const CommandLine& line, const layers::LiveRequest& live) {
  if (line.embed || line.superoverlay) {
    return Refusal{std::string("--garmin cannot be combined with ") + (line.embed ? "--embed" : "--superoverlay") +
                   ": a Garmin device reads only the one document of its map, with the images inside it"};
  }
  if (live.layers.size() != 1 || live.layers[0] == layers::photosMarker()) {
    return Refusal{"--garmin makes a map of one layer: give one id to --layer"};
  }
  if (live.zoom.kind == layers::ZoomChoice::Kind::RANGE) {
    return Refusal{"--garmin makes a map of one level: give --zoom Z, or leave it out for the finest level that fits"};
  }
  layers::GarminChoice garmin;
  if (Result<> read = readOptional("--max-images", line.maxImages, 1, MAX_GARMIN_IMAGES, garmin.maxImages);
      !read.ok()) {
    return read.refusal();
  }
  if (Result<> read = readOptional("--jpeg-quality", line.jpegQuality, 1, MAX_JPEG_QUALITY, garmin.jpegQuality);
      !read.ok()) {
    return read.refusal();
  }
  if (Result<> read = readOptional("--draw-order", line.drawOrder, 0, MAX_DRAW_ORDER, garmin.drawOrder); !read.ok()) {
    return read.refusal();
  }
  return garmin;
}

// The options of a kind of output given without it.
Result<> checkOutputOptions(const CommandLine& line) {
  if (!line.garmin) {
    for (const auto& [given, name] : {std::pair{line.maxImages.has_value(), "--max-images"},
                                      std::pair{line.jpegQuality.has_value(), "--jpeg-quality"},
                                      std::pair{line.drawOrder.has_value(), "--draw-order"}}) {
      if (given) return Refusal{std::string(name) + " is for a Garmin map: add --garmin"};
    }
  }
  if (!line.garmin && !line.embed) {
    for (const auto& [given, name] :
         {std::pair{line.connections.has_value(), "--connections"}, std::pair{line.refresh, "--refresh"}}) {
      if (given)
        return Refusal{std::string(name) + " is for the outputs that fetch the tiles: add --embed or --garmin"};
    }
  }
  if (line.corridor && !line.route) return Refusal{"--corridor is the width around a route: add --gpx FILE"};
  return DONE;
}

// The area given instead of a centre: a box, or a route's corridor read
// from its GPX file.
Result<> readArea(const CommandLine& line, layers::LiveRequest& live) {
  if (line.box) {
    Result<layers::GeoBox> box = layers::parseGeoBox(*line.box);
    if (!box.ok()) return Refusal{"--bbox: " + box.refusal().message};
    live.box = box.value();
  }
  if (!line.route) return DONE;
  double km = layers::DEFAULT_CORRIDOR_KM;
  if (line.corridor) {
    Result<double> width = layers::parseCorridorKm(*line.corridor);
    if (!width.ok()) return Refusal{"--corridor: " + width.refusal().message};
    km = width.value();
  }
  Result<layers::GpxRoute> route = layers::readGpxFile(*line.route);
  if (!route.ok()) return Refusal{"--gpx: " + route.refusal().message};
  Result<layers::RouteCorridor> corridor = layers::RouteCorridor::make(route.value(), km);
  if (!corridor.ok()) return Refusal{"--gpx: " + *line.route + ": " + corridor.refusal().message};
  live.route = std::make_shared<const layers::RouteCorridor>(std::move(corridor.value()));
  live.routeName = *line.route;
  live.corridorKm = km;
  return DONE;
}

}  // namespace

Result<layers::LiveRequest> readLiveChoices(const CommandLine& line) {
  layers::LiveRequest live;
  Result<std::vector<const layers::TileLayer*>> chosen = layers::parseLayerList(*line.layers);
  if (!chosen.ok()) return Refusal{"--layer: " + chosen.refusal().message};
  live.layers = std::move(chosen.value());
  if (line.zoom) {
    Result<layers::ZoomChoice> zoom = layers::parseZoom(*line.zoom);
    if (!zoom.ok()) return Refusal{"--zoom: " + zoom.refusal().message};
    live.zoom = zoom.value();
  }
  if (Result<> refused = layers::checkZoomChoice(live.layers, live.zoom); !refused.ok()) {
    return Refusal{"--zoom: " + refused.refusal().message};
  }
  if (Result<> checked = checkOutputOptions(line); !checked.ok()) return checked.refusal();
  live.kmz = line.kmz;
  live.embed = line.embed;
  live.superoverlay = line.superoverlay;
  if (line.garmin) {
    Result<layers::GarminChoice> garmin = readGarmin(line, live);
    if (!garmin.ok()) return garmin.refusal();
    live.garmin = garmin.value();
  }
  if (Result<> area = readArea(line, live); !area.ok()) return area.refusal();
  live.fetch.refresh = line.refresh;
  if (Result<> read = readOptional("--connections", line.connections, fetch::MIN_CONNECTIONS, fetch::MAX_CONNECTIONS,
                                   live.fetch.connections);
      !read.ok()) {
    return read.refusal();
  }
  return live;
}

}  // namespace tilekml
