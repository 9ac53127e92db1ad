#include "layers/great_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tilekml::layers {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double RADIANS_PER_DEGREE = PI / 180.0;

// Ends closer than this (about 6 micrometres on the ground) span no
// direction a cross product could find: the arc is taken as its start.
constexpr double SAME_POINT = 1e-12;

double dot(const UnitVector& a, const UnitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

UnitVector cross(const UnitVector& a, const UnitVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double norm(const UnitVector& v) { return std::sqrt(dot(v, v)); }

UnitVector scaled(const UnitVector& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

UnitVector minus(const UnitVector& a, const UnitVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

UnitVector onSphere(double latitude, double longitude) {
  const double c = std::cos(latitude);
  return {c * std::cos(longitude), c * std::sin(longitude), std::sin(latitude)};
}

bool inside(const GeoPoint& p, const TileBounds& tile) {
  return p.latitude >= tile.south && p.latitude <= tile.north && p.longitude >= tile.west && p.longitude <= tile.east;
}

// Whether a point of the arc's great circle lies on the arc itself: past
// the start and short of the end, turning about the pole.
bool onArc(const UnitVector& v, const GreatCircleArc& arc) {
  return dot(cross(arc.start, v), arc.pole) >= 0 && dot(cross(v, arc.end), arc.pole) >= 0;
}

// The angle `value` moved by whole turns into [low, high], if it can be.
bool intoRange(double& value, double low, double high) {
  value -= 2 * PI * std::round((value - (low + high) / 2) / (2 * PI));
  return value >= low && value <= high;
}

// From an end of the arc to the parallel `latitude` between `west` and
// `east` (radians): straight along the meridian where the end's longitude
// lies between them, else to the nearer corner.
double endToParallel(const GeoPoint& end, const UnitVector& v, double latitude, double west, double east) {
  const double longitude = end.longitude * RADIANS_PER_DEGREE;
  if (longitude >= west && longitude <= east) return std::fabs(end.latitude * RADIANS_PER_DEGREE - latitude);
  return std::min(angleBetween(v, onSphere(latitude, west)), angleBetween(v, onSphere(latitude, east)));
}

// The nearest approach of the arc to an edge is where an end of the arc is
// nearest the edge, at an end of the edge, or where the edge is nearest to
// or crosses the arc's great circle: with q on the edge, q . pole is a
// sinusoid of the edge's angle, and those are its extremes and zeros.
double arcToParallel(const GreatCircleArc& arc, double latitude, double west, double east) {
  double best = std::min(endToParallel(arc.startPoint, arc.start, latitude, west, east),
                         endToParallel(arc.endPoint, arc.end, latitude, west, east));
  if (arc.isPoint) return best;
  // q . pole = cos(lat) A cos(lon - lon*) + sin(lat) pole.z
  const UnitVector& n = arc.pole;
  const double a = std::hypot(n.x, n.y);
  double candidates[6] = {west, east, 0, 0, 0, 0};
  int count = 2;
  if (a > 0) {
    const double centre = std::atan2(n.y, n.x);
    candidates[count++] = centre;
    candidates[count++] = centre + PI;
    const double c = -std::sin(latitude) * n.z / (std::cos(latitude) * a);
    if (std::fabs(c) <= 1) {
      const double turn = std::acos(c);
      candidates[count++] = centre + turn;
      candidates[count++] = centre - turn;
    }
  }
  for (int i = 0; i < count; ++i) {
    double longitude = candidates[i];
    if (intoRange(longitude, west, east)) best = std::min(best, distanceToArc(onSphere(latitude, longitude), arc));
  }
  return best;
}

double arcToMeridian(const GreatCircleArc& arc, double longitude, double south, double north) {
  const GreatCircleArc edge = arcBetween({south / RADIANS_PER_DEGREE, longitude / RADIANS_PER_DEGREE},
                                         {north / RADIANS_PER_DEGREE, longitude / RADIANS_PER_DEGREE});
  double best = std::min(distanceToArc(arc.start, edge), distanceToArc(arc.end, edge));
  if (arc.isPoint) return best;
  // q . pole = cos(lat) C + sin(lat) pole.z = R cos(lat - lat*): extremes
  // and zeros a quarter turn apart.
  const UnitVector& n = arc.pole;
  const double c = n.x * std::cos(longitude) + n.y * std::sin(longitude);
  const double centre = std::atan2(n.z, c);
  double candidates[] = {south, north, centre, centre + PI / 2, centre - PI / 2, centre + PI, centre - PI};
  for (double latitude : candidates) {
    if (latitude >= south && latitude <= north) {
      best = std::min(best, distanceToArc(onSphere(latitude, longitude), arc));
    }
  }
  return best;
}

}  // namespace

UnitVector unitVectorOf(const GeoPoint& point) {
  return onSphere(point.latitude * RADIANS_PER_DEGREE, point.longitude * RADIANS_PER_DEGREE);
}

GeoPoint geoPointOf(const UnitVector& v) {
  return {std::atan2(v.z, std::hypot(v.x, v.y)) / RADIANS_PER_DEGREE, std::atan2(v.y, v.x) / RADIANS_PER_DEGREE};
}

double angleBetween(const UnitVector& a, const UnitVector& b) { return std::atan2(norm(cross(a, b)), dot(a, b)); }

GreatCircleArc arcBetween(const GeoPoint& start, const GeoPoint& end) {
  GreatCircleArc arc;
  arc.startPoint = start;
  arc.endPoint = end;
  arc.start = unitVectorOf(start);
  arc.end = unitVectorOf(end);
  const UnitVector normal = cross(arc.start, arc.end);
  const double size = norm(normal);
  arc.length = std::atan2(size, dot(arc.start, arc.end));
  if (size > SAME_POINT) {
    arc.pole = scaled(normal, 1 / size);
    arc.isPoint = false;
  }
  return arc;
}

GeoPoint pointAlong(const GreatCircleArc& arc, double t) {
  if (arc.isPoint || t <= 0) return arc.startPoint;
  if (t >= 1) return arc.endPoint;
  // Turning the start about the pole keeps the point on the circle
  // whatever the arc's length.
  const double angle = t * arc.length;
  const UnitVector side = cross(arc.pole, arc.start);
  const UnitVector v = {arc.start.x * std::cos(angle) + side.x * std::sin(angle),
                        arc.start.y * std::cos(angle) + side.y * std::sin(angle),
                        arc.start.z * std::cos(angle) + side.z * std::sin(angle)};
  return geoPointOf(v);
}

LatitudeSpan latitudeSpanOf(const GreatCircleArc& arc) {
  LatitudeSpan span{std::min(arc.startPoint.latitude, arc.endPoint.latitude),
                    std::max(arc.startPoint.latitude, arc.endPoint.latitude)};
  if (arc.isPoint) return span;
  // The circle's northernmost point: the north pole's direction with the
  // part along the arc's pole taken away.
  const UnitVector top = minus(UnitVector{0, 0, 1}, scaled(arc.pole, arc.pole.z));
  const double size = norm(top);
  if (size == 0) return span;  // the equator
  const UnitVector highest = scaled(top, 1 / size);
  const double latitude = std::asin(std::clamp(highest.z, -1.0, 1.0)) / RADIANS_PER_DEGREE;
  if (onArc(highest, arc)) span.north = std::max(span.north, latitude);
  if (onArc(scaled(highest, -1), arc)) span.south = std::min(span.south, -latitude);
  return span;
}

double distanceToArc(const UnitVector& point, const GreatCircleArc& arc) {
  if (arc.isPoint) return angleBetween(point, arc.start);
  const double height = dot(point, arc.pole);
  const UnitVector foot = minus(point, scaled(arc.pole, height));
  if (onArc(foot, arc)) return std::atan2(std::fabs(height), norm(foot));
  return std::min(angleBetween(point, arc.start), angleBetween(point, arc.end));
}

double distanceToTile(const GreatCircleArc& arc, const TileBounds& tile) {
  if (inside(arc.startPoint, tile) || inside(arc.endPoint, tile)) return 0;
  // Apart, the nearest point of the tile lies on its edges.
  const double north = tile.north * RADIANS_PER_DEGREE;
  const double south = tile.south * RADIANS_PER_DEGREE;
  const double east = tile.east * RADIANS_PER_DEGREE;
  const double west = tile.west * RADIANS_PER_DEGREE;
  return std::min({arcToParallel(arc, north, west, east), arcToParallel(arc, south, west, east),
                   arcToMeridian(arc, west, south, north), arcToMeridian(arc, east, south, north)});
}

}  // namespace tilekml::layers
