// The KML document: a head, one GroundOverlay per tile, a tail, written
// to the temporary file on channel 2.
#pragma once

#include <cstdint>
#include <string>

#include "overlay/tile_table.h"
#include "run/runtime.h"

namespace tilekml {

inline constexpr const char* WORK_FILE_NAME = "watch.km";

// The tile edge as the program keeps it: 1/240 rounded to single and
// widened to double (bits 3F71111120000000).
inline constexpr double TILE_SIZE_DEG = 0.0041666668839752674102783203125;

inline constexpr const char* KML_NAMESPACE = "http://www.opengis.net/kml/2.2";
inline constexpr const char* GX_NAMESPACE = "http://www.google.com/kml/ext/2.2";
inline constexpr const char* ATOM_NAMESPACE = "http://www.w3.org/2005/Atom";

// The text after the first "new/" of a tile's address.
StringValue overlayName(Runtime& rt, const StringValue& url);

// A coordinate as the document holds it: the print item text of the
// number, with "E" for the exponent marker, which KML readers require.
std::string kmlNumber(std::string printItemText);

// The whole document into the work file, which it creates and closes.
void writeKmlDocument(Runtime& rt, TileTable& table, std::int16_t tileTotal);

}  // namespace tilekml
