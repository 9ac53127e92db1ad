// A point on the ground in decimal degrees (WGS 84 / JGD2011 coordinates,
// which GSI's tiles and GPX files both use).
#pragma once

namespace tilekml::layers {

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
};

}  // namespace tilekml::layers
