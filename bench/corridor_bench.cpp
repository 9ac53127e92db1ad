// The tiles along a route: the corridor beside its peer, measuring every
// tile of the corridor's box against every arc of the route. Routes: a
// winding 40 km track with a point every 10 m, and 40 km in 40 straight
// legs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "layers/geo_box.h"
#include "layers/route_corridor.h"

namespace {

using namespace tilekml::layers;

GpxRoute winding() {
  GpxRoute route;
  route.lines.emplace_back();
  for (int i = 0; i <= 4000; ++i) {
    const double t = i / 4000.0;
    route.lines[0].push_back({35.5 + 0.25 * t + 0.01 * std::sin(t * 60), 139.4 + 0.3 * t + 0.01 * std::cos(t * 47)});
  }
  return route;
}

GpxRoute legs() {
  GpxRoute route;
  route.lines.emplace_back();
  for (int i = 0; i <= 40; ++i) {
    const double t = i / 40.0;
    route.lines[0].push_back({35.5 + 0.25 * t + 0.002 * (i % 2), 139.4 + 0.3 * t});
  }
  return route;
}

void corridor(benchmark::State& state, const GpxRoute& route) {
  const double km = static_cast<double>(state.range(0)) / 10;
  const int zoom = static_cast<int>(state.range(1));
  const RouteCorridor made = RouteCorridor::make(route, km).value();
  std::int64_t tiles = 0;
  for (auto _ : state) {
    const TileSet set = made.tilesAt(zoom);
    tiles = set.count;
    benchmark::DoNotOptimize(set.spans.data());
  }
  state.counters["tiles"] = static_cast<double>(tiles);
}

void BM_CorridorWinding(benchmark::State& state) { corridor(state, winding()); }
void BM_CorridorLegs(benchmark::State& state) { corridor(state, legs()); }

// The peer: each tile of the box measured against each arc.
void BM_EveryTileOfTheBoxLegs(benchmark::State& state) {
  const double km = static_cast<double>(state.range(0)) / 10;
  const int zoom = static_cast<int>(state.range(1));
  const GpxRoute route = legs();
  const TileRange box = tilesMeetingBox(RouteCorridor::make(route, km).value().bounds(), zoom);
  std::vector<GreatCircleArc> arcs;
  for (std::size_t i = 0; i + 1 < route.lines[0].size(); ++i) {
    arcs.push_back(arcBetween(route.lines[0][i], route.lines[0][i + 1]));
  }
  const double radius = km / EARTH_RADIUS_KM;
  std::int64_t tiles = 0;
  for (auto _ : state) {
    tiles = 0;
    for (std::int64_t y = box.yFirst; y <= box.yLast; ++y) {
      for (std::int64_t x = box.xFirst; x <= box.xLast; ++x) {
        const TileBounds bounds = tileBounds(zoom, x, y);
        for (const GreatCircleArc& arc : arcs) {
          if (distanceToTile(arc, bounds) <= radius) {
            ++tiles;
            break;
          }
        }
      }
    }
    benchmark::DoNotOptimize(tiles);
  }
  state.counters["tiles"] = static_cast<double>(tiles);
}

// {km x 10, zoom}
BENCHMARK(BM_CorridorWinding)->Args({10, 18})->Args({500, 16})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorridorLegs)->Args({10, 18})->Args({10, 16})->Args({500, 16})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryTileOfTheBoxLegs)->Args({10, 16})->Args({500, 16})->Unit(benchmark::kMillisecond);

}  // namespace
