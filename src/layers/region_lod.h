// When a viewer draws each level: the Lod of every overlay's Region.
//
// A viewer measures a Region by the square root of its box's area on
// screen, in pixels, and draws the feature while that size lies between
// minLodPixels and maxLodPixels (-1: no upper bound). A tile is 256 pixels
// wide at its own level's scale, and a tile of the next finer level covers
// a quarter of it, so on screen it is half as wide.
//
// With s the screen size of a tile of some level, that level is drawn for
// 128 < s < 512 and the next finer level, whose tiles measure s / 2, for
// 256 < s < 1024. So:
// - the ranges of neighbouring levels overlap by a factor of two (256 to
//   512 at the coarser level);
// - zooming in, the finer level comes in once the coarser tile is drawn
//   larger than its 256 pixels, where its own image starts to blur;
// - the coarser level leaves at 512 pixels, when the finer tiles are drawn
//   at 256 and, seen from above, already cover every point of the area
//   (each level holds every tile that meets it); while both are drawn,
//   drawOrder puts the finer tiles on top;
// - the coarsest level never leaves (no lower bound, no upper bound): in a
//   steep view near the ground a coarse tile reaching towards the camera
//   measures over 512 pixels while its finer tiles farther off measure
//   under 128, and without it a band of the area would be drawn by no
//   level. Beneath the finer levels it costs a viewer at most a few
//   overlays, the overview holding the whole area in at most four tiles;
// - the finest level has no upper bound either, however close the view.
#pragma once

namespace tilekml::layers {

inline constexpr double LOD_MIN_PIXELS = 128;
inline constexpr double LOD_MAX_PIXELS = 512;
inline constexpr double LOD_COARSEST_MIN_PIXELS = 0;
inline constexpr double LOD_FINEST_MAX_PIXELS = -1;

struct LodPixels {
  double min = 0;
  double max = 0;
};

// The Lod of a level, given whether it is the coarsest and the finest
// level of its layer (a single level is both).
constexpr LodPixels levelLod(bool coarsest, bool finest) {
  // The coarsest level has no upper bound either (see above).
  return {coarsest ? LOD_COARSEST_MIN_PIXELS : LOD_MIN_PIXELS,
          coarsest || finest ? LOD_FINEST_MAX_PIXELS : LOD_MAX_PIXELS};
}

}  // namespace tilekml::layers
