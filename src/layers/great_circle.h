// Distances on the ground: the earth as a sphere, points as unit vectors,
// the path between two points as the shorter great-circle arc, and the
// nearest approach of such an arc to a tile's area. Every distance is an
// angle in radians (times the radius, a length).
#pragma once

#include "layers/geo_point.h"
#include "layers/web_mercator.h"

namespace tilekml::layers {

// The mean radius of the earth (IUGG: (2a + b) / 3 of the GRS 80 ellipsoid).
inline constexpr double EARTH_RADIUS_KM = 6371.0088;

struct UnitVector {
  double x = 0;
  double y = 0;
  double z = 0;
};

UnitVector unitVectorOf(const GeoPoint& point);
GeoPoint geoPointOf(const UnitVector& v);

// The angle between two points seen from the centre: their distance.
double angleBetween(const UnitVector& a, const UnitVector& b);

struct GreatCircleArc {
  UnitVector start;
  UnitVector end;
  GeoPoint startPoint;  // the same points in degrees, as given
  GeoPoint endPoint;
  UnitVector pole;      // of the arc's great circle, start to end turning about it; unset for a point
  bool isPoint = true;  // start and end (nearly) the same: the arc is that point
  double length = 0;
};

GreatCircleArc arcBetween(const GeoPoint& start, const GeoPoint& end);

// The point a fraction `t` of the way from start to end.
GeoPoint pointAlong(const GreatCircleArc& arc, double t);

// The latitudes an arc reaches, in degrees: its ends and, where the arc
// passes it, the northernmost or southernmost point of its great circle.
struct LatitudeSpan {
  double south = 0;
  double north = 0;
};
LatitudeSpan latitudeSpanOf(const GreatCircleArc& arc);

double distanceToArc(const UnitVector& point, const GreatCircleArc& arc);

// The distance between the arc and the nearest point of the tile's area
// (its edges in degrees); 0 when they meet.
double distanceToTile(const GreatCircleArc& arc, const TileBounds& tile);

}  // namespace tilekml::layers
