// The area a live plan covers: the classic window around a centre (kept in
// exact seconds of arc), a box in degrees, or the corridor along a route.
// Each level of the plan is the area's tiles at that level.
#pragma once

#include <memory>
#include <string>

#include "layers/geo_box.h"
#include "layers/live_area.h"
#include "layers/tile_set.h"
#include "values/result.h"

namespace tilekml::layers {

class RouteCorridor;

class PlanArea {
 public:
  static PlanArea window(const ArcSecondArea& area);
  static PlanArea box(const GeoBox& box);
  static PlanArea route(std::shared_ptr<const RouteCorridor> corridor);

  // Refused where the tiles do not cover the area: beyond the Web Mercator
  // latitudes or beyond +-180 degrees.
  Result<> check() const;

  // The tiles meeting the interior of the area's box.
  TileRange wholeAt(int zoom) const;
  // The area's own tiles: those of the whole box, or for a route those
  // whose nearest point lies within the corridor.
  TileSet tilesAt(int zoom) const;
  // The box in degrees.
  GeoBox bounds() const;
  bool isRoute() const { return route_ != nullptr; }

 private:
  enum class Kind { WINDOW, BOX, ROUTE };
  Kind kind_ = Kind::WINDOW;
  ArcSecondArea window_;
  GeoBox box_;
  std::shared_ptr<const RouteCorridor> route_;
};

}  // namespace tilekml::layers
