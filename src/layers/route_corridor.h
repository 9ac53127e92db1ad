// The tiles along a route: those within a corridor's width, on the
// ground, of every point of the route and of every great-circle arc
// between consecutive points of one line.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "layers/geo_box.h"
#include "layers/gpx_route.h"
#include "layers/great_circle.h"
#include "layers/tile_set.h"
#include "values/result.h"

namespace tilekml::layers {

inline constexpr double MIN_CORRIDOR_KM = 0.1;
inline constexpr double MAX_CORRIDOR_KM = 50;
inline constexpr double DEFAULT_CORRIDOR_KM = 1;

// A width in kilometres, MIN_CORRIDOR_KM to MAX_CORRIDOR_KM.
Result<double> parseCorridorKm(std::string_view text);

class RouteCorridor {
 public:
  // Refused: a width out of range, a route without points, a line across
  // the antimeridian (the tiles do not wrap around) or a point off the
  // tile grid.
  static Result<RouteCorridor> make(const GpxRoute& route, double km);

  // The box holding the corridor, cut to the tile grid.
  const GeoBox& bounds() const { return bounds_; }

  // The tiles of a level whose nearest point lies within the corridor.
  // Where the corridor reaches past the grid's edge or the antimeridian,
  // the tiles stop there.
  TileSet tilesAt(int zoom) const;

 private:
  // A bounding hierarchy over one line: each node spans points first..last
  // and every point of the line between them lies within `width` of the
  // arc from the one to the other; a node of two points is the line's own
  // arc.
  struct Node {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::int32_t left = -1;
    std::int32_t right = -1;
    double width = 0;
  };
  struct Line {
    std::vector<GeoPoint> points;
    std::vector<UnitVector> vectors;
    std::vector<Node> nodes;  // nodes[0] the whole line
  };
  // A part of the route the tiles are sought around: a node, or a stretch
  // of one of the line's own arcs (node -1).
  struct Piece {
    GreatCircleArc arc;
    double width = 0;
    std::size_t line = 0;
    std::int32_t node = -1;
  };
  struct TileView;
  // A tile near the edge of a piece's corridor, to be measured exactly.
  struct Doubtful {
    std::int64_t y = 0;
    std::int64_t x = 0;
    std::size_t piece = 0;
  };

  std::int32_t buildNodes(Line& line, std::uint32_t first, std::uint32_t last);
  void collectPieces(std::size_t line, std::int32_t node, double widthLimit, double lengthLimit,
                     std::vector<Piece>& pieces) const;
  bool nodeMeets(const TileView& tile, const Line& line, std::int32_t node) const;
  static TileView tileView(int zoom, std::int64_t x, std::int64_t y);
  bool pieceMeets(const TileView& tile, const Piece& piece) const;
  void scanPiece(const Piece& piece, std::size_t index, int zoom, std::vector<TileRowSpan>& sure,
                 std::vector<Doubtful>& doubtful) const;

  std::vector<Line> lines_;
  double radius_ = 0;  // the corridor's width as an angle
  GeoBox bounds_;
};

}  // namespace tilekml::layers
