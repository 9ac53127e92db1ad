#include "layers/tile_set.h"

#include <algorithm>
#include <tuple>

namespace tilekml::layers {
namespace {

bool before(const TileRowSpan& a, const TileRowSpan& b) {
  return std::tie(a.y, a.xFirst, a.xLast) < std::tie(b.y, b.xFirst, b.xLast);
}

}  // namespace

bool TileSet::contains(std::int64_t x, std::int64_t y) const {
  // The first run past (y, x), then the one before it.
  auto next = std::upper_bound(spans.begin(), spans.end(), TileRowSpan{y, x, x},
                               [](const TileRowSpan& key, const TileRowSpan& span) {
                                 return std::tie(key.y, key.xFirst) < std::tie(span.y, span.xFirst);
                               });
  if (next == spans.begin()) return false;
  const TileRowSpan& span = *std::prev(next);
  return span.y == y && span.xFirst <= x && x <= span.xLast;
}

TileSet tileSetOf(const TileRange& range) {
  TileSet set;
  set.zoom = range.zoom;
  set.bounds = range;
  set.spans.reserve(static_cast<std::size_t>(range.yLast - range.yFirst + 1));
  for (std::int64_t y = range.yFirst; y <= range.yLast; ++y) set.spans.push_back({y, range.xFirst, range.xLast});
  set.count = range.count();
  return set;
}

TileSet tileSetOfSpans(int zoom, std::vector<TileRowSpan> spans) {
  std::sort(spans.begin(), spans.end(), before);
  TileSet set;
  set.zoom = zoom;
  set.bounds.zoom = zoom;
  for (const TileRowSpan& span : spans) {
    if (span.xFirst > span.xLast) continue;
    if (!set.spans.empty() && set.spans.back().y == span.y && span.xFirst <= set.spans.back().xLast + 1) {
      set.spans.back().xLast = std::max(set.spans.back().xLast, span.xLast);
    } else {
      set.spans.push_back(span);
    }
  }
  for (const TileRowSpan& span : set.spans) {
    set.count += span.xLast - span.xFirst + 1;
    if (&span == &set.spans.front()) {
      set.bounds.xFirst = span.xFirst;
      set.bounds.xLast = span.xLast;
      set.bounds.yFirst = span.y;
    }
    set.bounds.xFirst = std::min(set.bounds.xFirst, span.xFirst);
    set.bounds.xLast = std::max(set.bounds.xLast, span.xLast);
    set.bounds.yLast = span.y;
  }
  set.spans.shrink_to_fit();
  return set;
}

}  // namespace tilekml::layers
