// The centre's latitude and longitude as command-line answers: taken only
// when each is wholly one of the forms the dialogue describes, both in the
// latitude's form, and on the globe. The run still reads the texts with its
// own number reader; this only refuses what that reader would misread.
#pragma once

#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml {

enum class CentreTextForm { Decimal, DegMinSec };

struct CentreText {
  CentreTextForm form = CentreTextForm::Decimal;
  double degrees = 0;  // what the text says, for the range check
};

// The forms, as a refusal shows them.
inline constexpr std::string_view CENTRE_FORMS =
    "decimal degrees (35.675, -33.91, +139, .5) or degrees_minutes_seconds (35_40_30, 35_40_30.25)";

// One answer (ASCII, full-width forms already replaced): decimal degrees,
// an optional sign, digits and at most one point; or degrees, minutes and
// seconds joined by "_", an optional plus, whole degrees and minutes,
// seconds with optional decimals, minutes and seconds below 60. The
// refusal says why, to follow the answer's name ("is empty").
Result<CentreText> readCentreText(std::string_view text);

struct CentreAnswer {
  std::string_view text;  // as stored for the run
  std::string named;      // how a message names it: "the latitude '35.6x'"
};

// Both answers: each in a form, both in the latitude's, the latitude within
// -90..90 and the longitude within -180..180 degrees.
Result<> checkCentreAnswers(const CentreAnswer& latitude, const CentreAnswer& longitude);

}  // namespace tilekml
