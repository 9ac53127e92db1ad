#include "layers/route_corridor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "layers/decimal_text.h"

namespace tilekml::layers {
namespace {

constexpr double PI = std::numbers::pi;
constexpr double RADIANS_PER_DEGREE = PI / 180.0;

std::string shortest(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string pointText(const GeoPoint& p) { return shortest(p.latitude) + ", " + shortest(p.longitude); }

std::int64_t tilesPerSide(int zoom) { return std::int64_t{1} << zoom; }

std::int64_t clampTile(double position, std::int64_t n) {
  if (!(position > 0)) return 0;
  if (position >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<std::int64_t>(position);
}

double columnPosition(int zoom, double longitude) { return std::ldexp((longitude + 180.0) / 360.0, zoom); }

double rowPosition(int zoom, double latitude) {
  const double phi =
      std::clamp(latitude, -MERCATOR_LATITUDE_LIMIT_DEG, MERCATOR_LATITUDE_LIMIT_DEG) * RADIANS_PER_DEGREE;
  return std::ldexp(1.0 - std::asinh(std::tan(phi)) / PI, zoom) / 2.0;
}

// How far in longitude (degrees) the points within `reach` of a point at
// latitude `farthest` (radians from the equator, the larger of a span's
// two) lie from it: the meridians touching the circle around it. 180 when
// the circle holds a pole.
double longitudeReach(double reach, double farthest) {
  if (farthest + reach >= PI / 2) return 180;
  return std::asin(std::sin(reach) / std::cos(farthest)) / RADIANS_PER_DEGREE;
}

// A node's width: the farthest of its points from its arc, and a little
// more, since the arc between two points within w of an arc of length L
// may bow out of that band by about w (L + 2 w)^2 / 8, as a great circle
// rises above a parallel.
double boundWidth(double farthest, double length) {
  const double span = length + 2 * farthest;
  return farthest * (1 + span * span / 8) * (1 + 1e-12) + 1e-15;
}

}  // namespace

// One tile as the measures below see it: its edges, its centre and how
// far its farthest point lies from the centre.
struct RouteCorridor::TileView {
  TileBounds bounds;
  UnitVector centre;
  double radius = 0;
};

Result<double> parseCorridorKm(std::string_view text) {
  std::optional<double> km = parseDecimal(text);
  if (!km) return Refusal{"corridor \"" + std::string(text) + "\" is not a width in kilometres (such as 1 or 2.5)"};
  if (*km < MIN_CORRIDOR_KM || *km > MAX_CORRIDOR_KM) {
    return Refusal{"corridor " + std::string(text) + " km is outside " + shortest(MIN_CORRIDOR_KM) + " to " +
                   shortest(MAX_CORRIDOR_KM) + " km"};
  }
  return *km;
}

Result<RouteCorridor> RouteCorridor::make(const GpxRoute& route, double km) {
  if (!(km >= MIN_CORRIDOR_KM && km <= MAX_CORRIDOR_KM)) {
    return Refusal{"corridor " + shortest(km) + " km is outside " + shortest(MIN_CORRIDOR_KM) + " to " +
                   shortest(MAX_CORRIDOR_KM) + " km"};
  }
  RouteCorridor corridor;
  corridor.radius_ = km / EARTH_RADIUS_KM;
  for (const std::vector<GeoPoint>& points : route.lines) {
    if (points.empty()) continue;
    if (points.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return Refusal{"a line of the route has more points than can be counted"};
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
      const GeoPoint& p = points[i];
      if (!(std::fabs(p.latitude) <= MERCATOR_LATITUDE_LIMIT_DEG && std::fabs(p.longitude) <= 180)) {
        return Refusal{"the route's point " + pointText(p) + " lies beyond the tile grid"};
      }
      // Consecutive points further apart in longitude than half a turn are
      // joined the short way, across 180 degrees.
      if (i > 0 && std::fabs(p.longitude - points[i - 1].longitude) >= 180) {
        return Refusal{"the route crosses the antimeridian (180 degrees) between " + pointText(points[i - 1]) +
                       " and " + pointText(p) + ": the tiles do not wrap around"};
      }
    }
    Line line;
    line.points = points;
    line.vectors.reserve(points.size());
    for (const GeoPoint& p : points) line.vectors.push_back(unitVectorOf(p));
    line.nodes.reserve(2 * points.size());
    const auto last = static_cast<std::uint32_t>(points.size() - 1);
    corridor.buildNodes(line, 0, last);
    corridor.lines_.push_back(std::move(line));
  }
  if (corridor.lines_.empty()) return Refusal{"the route has no points"};

  // The box: every arc's latitudes and the lines' longitudes, widened by
  // the corridor.
  double south = 90, north = -90, west = 180, east = -180;
  for (const Line& line : corridor.lines_) {
    for (std::size_t i = 0; i < line.points.size(); ++i) {
      const LatitudeSpan span =
          latitudeSpanOf(arcBetween(line.points[i], line.points[std::min(i + 1, line.points.size() - 1)]));
      south = std::min(south, span.south);
      north = std::max(north, span.north);
      west = std::min(west, line.points[i].longitude);
      east = std::max(east, line.points[i].longitude);
    }
  }
  const double reach =
      longitudeReach(corridor.radius_, std::max(std::fabs(south), std::fabs(north)) * RADIANS_PER_DEGREE);
  const double widen = corridor.radius_ / RADIANS_PER_DEGREE;
  corridor.bounds_ = {std::max(south - widen, -MERCATOR_LATITUDE_LIMIT_DEG), std::max(west - reach, -180.0),
                      std::min(north + widen, MERCATOR_LATITUDE_LIMIT_DEG), std::min(east + reach, 180.0)};
  return corridor;
}

std::int32_t RouteCorridor::buildNodes(Line& line, std::uint32_t first, std::uint32_t last) {
  const auto index = static_cast<std::int32_t>(line.nodes.size());
  line.nodes.push_back({first, last, -1, -1, 0});
  if (last - first < 2) return index;
  // Halving by count keeps the depth at log2 of the points whatever their
  // shape.
  const std::uint32_t middle = first + (last - first) / 2;
  const std::int32_t left = buildNodes(line, first, middle);
  const std::int32_t right = buildNodes(line, middle, last);
  const GreatCircleArc chord = arcBetween(line.points[first], line.points[last]);
  double farthest = 0;
  for (std::uint32_t i = first + 1; i < last; ++i) farthest = std::max(farthest, distanceToArc(line.vectors[i], chord));
  Node& node = line.nodes[static_cast<std::size_t>(index)];
  node.left = left;
  node.right = right;
  node.width = boundWidth(farthest, chord.length);
  return index;
}

void RouteCorridor::collectPieces(std::size_t lineIndex, std::int32_t nodeIndex, double widthLimit, double lengthLimit,
                                  std::vector<Piece>& pieces) const {
  const Line& line = lines_[lineIndex];
  const Node& node = line.nodes[static_cast<std::size_t>(nodeIndex)];
  const GreatCircleArc chord = arcBetween(line.points[node.first], line.points[node.last]);
  if (node.left < 0) {
    // One of the line's own arcs, in stretches no longer than the limit so
    // that the tiles sought around each stay near it.
    const auto stretches = static_cast<int>(std::min(std::ceil(chord.length / lengthLimit), 1e6));
    if (stretches <= 1) {
      pieces.push_back({chord, 0, lineIndex, nodeIndex});
      return;
    }
    GeoPoint from = chord.startPoint;
    for (int i = 1; i <= stretches; ++i) {
      const GeoPoint to = i == stretches ? chord.endPoint : pointAlong(chord, static_cast<double>(i) / stretches);
      pieces.push_back({arcBetween(from, to), 0, lineIndex, -1});
      from = to;
    }
    return;
  }
  if (node.width <= widthLimit && chord.length <= lengthLimit &&
      std::fabs(chord.startPoint.longitude - chord.endPoint.longitude) < 180) {
    pieces.push_back({chord, node.width, lineIndex, nodeIndex});
    return;
  }
  collectPieces(lineIndex, node.left, widthLimit, lengthLimit, pieces);
  collectPieces(lineIndex, node.right, widthLimit, lengthLimit, pieces);
}

// Whether some point of the line under the node lies within the
// corridor's width of the tile. The node's arc and width bound that
// distance both ways: every point of the line lies within the width of
// the arc, and every point of the arc has a point of the line within it.
bool RouteCorridor::nodeMeets(const TileView& tile, const Line& line, std::int32_t nodeIndex) const {
  const Node& node = line.nodes[static_cast<std::size_t>(nodeIndex)];
  const GreatCircleArc chord = arcBetween(line.points[node.first], line.points[node.last]);
  if (node.left < 0) return distanceToTile(chord, tile.bounds) <= radius_;
  const double toCentre = distanceToArc(tile.centre, chord);
  if (toCentre - tile.radius - node.width > radius_) return false;
  if (toCentre + node.width <= radius_) return true;
  const double toTile = distanceToTile(chord, tile.bounds);
  if (toTile - node.width > radius_) return false;
  if (toTile + node.width <= radius_) return true;
  return nodeMeets(tile, line, node.left) || nodeMeets(tile, line, node.right);
}

bool RouteCorridor::pieceMeets(const TileView& tile, const Piece& piece) const {
  if (piece.node < 0) return distanceToTile(piece.arc, tile.bounds) <= radius_;
  return nodeMeets(tile, lines_[piece.line], piece.node);
}

RouteCorridor::TileView RouteCorridor::tileView(int zoom, std::int64_t x, std::int64_t y) {
  TileView tile;
  tile.bounds = tileBounds(zoom, x, y);
  const GeoPoint centre{(tile.bounds.north + tile.bounds.south) / 2, (tile.bounds.west + tile.bounds.east) / 2};
  tile.centre = unitVectorOf(centre);
  // The farthest points from the centre are corners, the same east and
  // west of it.
  tile.radius = std::max(angleBetween(tile.centre, unitVectorOf({tile.bounds.north, tile.bounds.west})),
                         angleBetween(tile.centre, unitVectorOf({tile.bounds.south, tile.bounds.west})));
  return tile;
}

// The tiles near one piece, row by row. The distance from the piece to a
// tile's centre changes by at most the distance between two centres from
// one tile to the next, so a centre far inside or outside the corridor
// settles as many tiles beyond it as that margin spans; the tiles near the
// corridor's edge are left in doubt, for measuring once every piece has
// said which tiles are surely in.
void RouteCorridor::scanPiece(const Piece& piece, std::size_t index, int zoom, std::vector<TileRowSpan>& sure,
                              std::vector<Doubtful>& doubtful) const {
  const std::int64_t n = tilesPerSide(zoom);
  const double reach = radius_ + piece.width;
  const LatitudeSpan latitudes = latitudeSpanOf(piece.arc);
  const double widen = reach / RADIANS_PER_DEGREE;
  const double farthest = std::max(std::fabs(latitudes.south), std::fabs(latitudes.north)) * RADIANS_PER_DEGREE;
  const double across = longitudeReach(reach, farthest);
  const double west = std::min(piece.arc.startPoint.longitude, piece.arc.endPoint.longitude) - across;
  const double east = std::max(piece.arc.startPoint.longitude, piece.arc.endPoint.longitude) + across;

  // One tile more on each side than the formulas give, for their rounding.
  const std::int64_t yFirst = clampTile(std::floor(rowPosition(zoom, latitudes.north + widen)) - 1, n);
  const std::int64_t yLast = clampTile(std::floor(rowPosition(zoom, latitudes.south - widen)) + 1, n);
  const std::int64_t xFirst = clampTile(std::floor(columnPosition(zoom, west)) - 1, n);
  const std::int64_t xLast = clampTile(std::floor(columnPosition(zoom, east)) + 1, n);
  const double tileAngle = 2 * PI / static_cast<double>(n);

  for (std::int64_t y = yFirst; y <= yLast; ++y) {
    // Every tile of a row is the same shape.
    const TileView first = tileView(zoom, xFirst, y);
    const double middle = (first.bounds.north + first.bounds.south) / 2;
    // Centres along a parallel lie at most their arc of the parallel apart.
    const double step = std::cos(middle * RADIANS_PER_DEGREE) * tileAngle;
    std::int64_t runStart = -1;
    auto endRun = [&](std::int64_t before) {
      if (runStart >= 0) sure.push_back({y, runStart, before - 1});
      runStart = -1;
    };
    for (std::int64_t x = xFirst; x <= xLast;) {
      const double centreLongitude = tileWestLongitude(zoom, x) + 180.0 / static_cast<double>(n);
      const double toCentre = distanceToArc(unitVectorOf({middle, centreLongitude}), piece.arc);
      const double slack = radius_ - toCentre - piece.width;
      const double excess = toCentre - first.radius - piece.width - radius_;
      // Tiles settled beyond this one: a hair short of what the margin spans.
      auto beyond = [&](double margin) {
        return static_cast<std::int64_t>(std::min(margin / step * (1 - 1e-9), static_cast<double>(xLast - x)));
      };
      if (slack >= 0) {
        if (runStart < 0) runStart = x;
        x += beyond(slack) + 1;
      } else {
        endRun(x);
        if (excess > 0) {
          x += beyond(excess) + 1;
        } else {
          doubtful.push_back({y, x, index});
          ++x;
        }
      }
    }
    endRun(xLast + 1);
  }
}

TileSet RouteCorridor::tilesAt(int zoom) const {
  // Pieces narrow against the tiles and the corridor, so that the band
  // measured exactly stays a tile or so wide, and no longer than the
  // corridor is wide (or a few tiles), so that the rows searched around
  // each stay close to it.
  const double tileAngle = 2 * PI / static_cast<double>(tilesPerSide(zoom));
  const double widthLimit = std::min(radius_ / 2, tileAngle / 2);
  const double lengthLimit = std::max(radius_, 4 * tileAngle);
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < lines_.size(); ++i) collectPieces(i, 0, widthLimit, lengthLimit, pieces);
  std::vector<TileRowSpan> spans;
  std::vector<Doubtful> doubtful;
  for (std::size_t i = 0; i < pieces.size(); ++i) scanPiece(pieces[i], i, zoom, spans, doubtful);

  // A tile in doubt for one piece often lies surely inside another's
  // corridor; only the rest are measured, each once against every piece
  // that doubts it.
  const TileSet sure = tileSetOfSpans(zoom, spans);
  std::sort(doubtful.begin(), doubtful.end(), [](const Doubtful& a, const Doubtful& b) {
    return a.y != b.y ? a.y < b.y : a.x != b.x ? a.x < b.x : a.piece < b.piece;
  });
  for (std::size_t i = 0; i < doubtful.size();) {
    std::size_t end = i;
    while (end < doubtful.size() && doubtful[end].y == doubtful[i].y && doubtful[end].x == doubtful[i].x) ++end;
    if (!sure.contains(doubtful[i].x, doubtful[i].y)) {
      const TileView tile = tileView(zoom, doubtful[i].x, doubtful[i].y);
      for (std::size_t j = i; j < end; ++j) {
        if (pieceMeets(tile, pieces[doubtful[j].piece])) {
          spans.push_back({doubtful[i].y, doubtful[i].x, doubtful[i].x});
          break;
        }
      }
    }
    i = end;
  }
  return tileSetOfSpans(zoom, std::move(spans));
}

}  // namespace tilekml::layers
