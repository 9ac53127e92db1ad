// Tiles of classic windows across Japan and beyond, worked out by hand
// from the standard formulas: with n = 2^z, a longitude's tile column is
// n * (lon + 180) / 360 and a latitude's row n * (1 - ln(tan(lat) +
// sec(lat)) / pi) / 2; the tiles meeting the open area are floor(west
// position) .. ceil(east position) - 1, and likewise from the north edge
// down to the south edge; the overview is the finest level with at most
// four tiles. Evaluated with Python's mpmath at 50 digits (longitude with
// exact fractions). The area of a window reaches 15" beyond its north and
// east corner counts.
#pragma once

#include <cstdint>
#include <vector>

namespace tilekml::layers {

struct HandLevel {
  int zoom;
  std::int64_t xFirst, xLast, yFirst, yLast;
};

struct HandCase {
  const char* where;
  std::int32_t south, west, north, east;  // the classic window's corner counts
  int overview;
  std::vector<HandLevel> levels;
};

inline const HandCase HAND_DERIVED_TILES[] = {
    {"35_40_30, 139_45_0",
     128265,
     502785,
     128565,
     503400,
     11,
     {{2, 3, 3, 1, 1},
      {5, 28, 28, 12, 12},
      {10, 909, 909, 403, 403},
      {11, 1818, 1819, 806, 806},
      {12, 3637, 3639, 1612, 1613},
      {13, 7274, 7278, 3224, 3227},
      {14, 14548, 14556, 6449, 6454},
      {15, 29096, 29112, 12899, 12909},
      {16, 58192, 58224, 25798, 25818},
      {17, 116385, 116449, 51597, 51636},
      {18, 232771, 232898, 103194, 103273}}},
    {"35.6, 139.7",
     127995,
     502605,
     128295,
     503205,
     11,
     {{5, 28, 28, 12, 12},
      {11, 1818, 1819, 806, 807},
      {12, 3636, 3638, 1613, 1614},
      {16, 58183, 58214, 25815, 25835},
      {18, 232734, 232859, 103262, 103340}}},
    {"Sapporo",
     154875,
     508560,
     155160,
     509145,
     11,
     {{5, 28, 28, 11, 11},
      {11, 1827, 1828, 751, 752},
      {12, 3655, 3657, 1503, 1504},
      {16, 58484, 58515, 24055, 24075},
      {18, 233939, 234060, 96220, 96303}}},
    {"Naha",
     94215,
     459345,
     94500,
     459930,
     11,
     {{5, 27, 27, 13, 13},
      {11, 1749, 1750, 869, 869},
      {12, 3499, 3501, 1738, 1739},
      {16, 55996, 56026, 27811, 27828},
      {18, 223984, 224105, 111247, 111315}}},
    {"0, 0 (across both zero lines)",
     -150,
     -300,
     135,
     285,
     12,
     {{5, 15, 16, 15, 16},
      {12, 2047, 2048, 2047, 2048},
      {16, 32752, 32783, 32760, 32775},
      {18, 131011, 131132, 131041, 131102}}},
    // South and west edges on the equator and the prime meridian: the tiles
    // beyond them only touch the area and stay out.
    {"edges on 0 N and 0 E",
     0,
     0,
     285,
     585,
     12,
     {{5, 16, 16, 15, 15},
      {12, 2048, 2049, 2047, 2047},
      {16, 32768, 32798, 32752, 32767},
      {18, 131072, 131193, 131011, 131071}}},
    {"edges on 0 S and 0 W",
     -300,
     -600,
     -15,
     -15,
     12,
     {{5, 15, 15, 16, 16},
      {12, 2046, 2047, 2048, 2048},
      {16, 32737, 32767, 32768, 32783},
      {18, 130950, 131071, 131072, 131132}}},
    {"Sydney (south)",
     -122070,
     544050,
     -121785,
     544635,
     11,
     {{5, 29, 29, 19, 19},
      {11, 1883, 1884, 1228, 1229},
      {12, 3767, 3769, 2457, 2458},
      {16, 60279, 60309, 39318, 39336},
      {18, 241117, 241239, 157272, 157345}}},
    {"New York (west)",
     146415,
     -266715,
     146700,
     -266130,
     12,
     {{5, 9, 9, 12, 12},
      {12, 1205, 1206, 1539, 1540},
      {16, 19280, 19311, 24630, 24650},
      {18, 77123, 77244, 98521, 98601}}},
    {"84 N, 10 E (tall tiles)",
     302250,
     35700,
     302535,
     36285,
     10,
     {{5, 16, 16, 0, 1},
      {10, 540, 540, 30, 32},
      {12, 2160, 2162, 121, 130},
      {16, 34573, 34603, 1939, 2084},
      {18, 138293, 138414, 7756, 8337}}},
    {"east edge on 180",
     -64050,
     647400,
     -63765,
     647985,
     12,
     {{5, 31, 31, 17, 17},
      {12, 4094, 4095, 2252, 2253},
      {16, 65505, 65535, 36044, 36060},
      {18, 262022, 262143, 144177, 144240}}},
};

}  // namespace tilekml::layers
