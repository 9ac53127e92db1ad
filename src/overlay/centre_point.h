// The centre point: the two typed coordinate texts read as degrees.
#pragma once

#include <cstdint>

#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

enum class CentreForm { Decimal, DegMinSec };

struct CentrePoint {
  double latitude = 0;
  double longitude = 0;
};

// DegMinSec when the latitude text holds "_" anywhere; the longitude text
// is always read in the form the latitude chose.
CentreForm detectCentreForm(Runtime& rt, const StringValue& latitudeText);

// Degrees, minutes and seconds joined by "_", read by the seven statements
// from `firstLine` on (lines::READ_LATITUDE_DMS or READ_LONGITUDE_DMS).
double parseDegMinSec(Runtime& rt, const StringValue& text, std::uint16_t firstLine);

// Both texts in the form the latitude chose.
CentrePoint readCentrePoint(Runtime& rt, const StringValue& latitudeText, const StringValue& longitudeText);

}  // namespace tilekml
