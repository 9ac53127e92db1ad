#include "layers/plan_area.h"

#include <charconv>

#include "layers/route_corridor.h"
#include "layers/web_mercator.h"

namespace tilekml::layers {
namespace {

constexpr double SECONDS_PER_DEGREE = 3600.0;

// Four decimals, whatever the locale.
std::string degrees(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4).ptr);
}

}  // namespace

PlanArea PlanArea::window(const ArcSecondArea& area) {
  PlanArea plan;
  plan.kind_ = Kind::WINDOW;
  plan.window_ = area;
  plan.box_ = {
      static_cast<double>(area.south) / SECONDS_PER_DEGREE, static_cast<double>(area.west) / SECONDS_PER_DEGREE,
      static_cast<double>(area.north) / SECONDS_PER_DEGREE, static_cast<double>(area.east) / SECONDS_PER_DEGREE};
  return plan;
}

PlanArea PlanArea::box(const GeoBox& box) {
  PlanArea plan;
  plan.kind_ = Kind::BOX;
  plan.box_ = box;
  return plan;
}

PlanArea PlanArea::route(std::shared_ptr<const RouteCorridor> corridor) {
  PlanArea plan;
  plan.kind_ = Kind::ROUTE;
  plan.box_ = corridor->bounds();
  plan.route_ = std::move(corridor);
  return plan;
}

Result<> PlanArea::check() const {
  if (!(box_.south < box_.north) || !(box_.west < box_.east)) return Refusal{"the area is empty"};
  if (box_.north > MERCATOR_LATITUDE_LIMIT_DEG || box_.south < -MERCATOR_LATITUDE_LIMIT_DEG) {
    return Refusal{"the area reaches latitude " + degrees(box_.north > -box_.south ? box_.north : box_.south) +
                   ", beyond the Web Mercator limit of +-85.0511: GSI's tiles end there"};
  }
  if (box_.west < -180 || box_.east > 180) {
    return Refusal{"the area reaches longitude " + degrees(box_.east > 180 ? box_.east : box_.west) +
                   ", beyond +-180: the tiles do not wrap around"};
  }
  return DONE;
}

TileRange PlanArea::wholeAt(int zoom) const {
  // The classic window in exact seconds: its documents stay as they were.
  if (kind_ == Kind::WINDOW) return tilesMeetingInterior(window_, zoom);
  return tilesMeetingBox(box_, zoom);
}

TileSet PlanArea::tilesAt(int zoom) const {
  if (kind_ == Kind::ROUTE) return route_->tilesAt(zoom);
  return tileSetOf(wholeAt(zoom));
}

GeoBox PlanArea::bounds() const { return box_; }

}  // namespace tilekml::layers
