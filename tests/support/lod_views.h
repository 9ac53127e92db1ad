// The views the Lod tests look at an area from: at one tilt, ten ranges
// from 2,000 km down to 300 m, each looking at the area's centre and at
// four points towards its corners, each from another heading.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "support/lod_evaluator.h"

namespace tilekml::testing {

inline std::vector<LookAt> viewsOver(double tilt, const LodBox& area) {
  std::vector<LookAt> views;
  const double latitude = (area.north + area.south) / 2, longitude = (area.east + area.west) / 2;
  const double up = (area.north - area.south) * 0.3, across = (area.east - area.west) * 0.3;
  const double POINTS[5][3] = {
      {0, 0, 0}, {up, across, 72}, {-up, across, 144}, {-up, -across, 216}, {up, -across, 288}};
  for (int k = 0; k < 10; ++k) {
    const double range = 2e6 * std::pow(300 / 2e6, k / 9.0);
    for (const auto& p : POINTS) views.push_back({latitude + p[0], longitude + p[1], range, tilt, p[2]});
  }
  return views;
}

inline std::string describe(const LookAt& v) {
  return "range " + std::to_string(v.range) + " m, tilt " + std::to_string(v.tilt) + ", heading " +
         std::to_string(v.heading) + " at " + std::to_string(v.latitude) + ", " + std::to_string(v.longitude);
}

}  // namespace tilekml::testing
