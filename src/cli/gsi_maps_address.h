// The centre of a view of GSI Maps (maps.gsi.go.jp), whose address carries
// the view in its fragment: "#ZOOM/LATITUDE/LONGITUDE/" and then optional
// fields such as "&base=std&ls=std".
#pragma once

#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml {

inline constexpr std::string_view GSI_MAPS_HOST = "maps.gsi.go.jp";
inline constexpr std::string_view GSI_MAPS_ADDRESS_FORM =
    "https://maps.gsi.go.jp/#ZOOM/LATITUDE/LONGITUDE/ (for example "
    "https://maps.gsi.go.jp/#16/35.675000/139.750000/&base=std&ls=std)";

struct CentreTexts {
  std::string latitude;  // decimal degrees, as the address spells them
  std::string longitude;
};

// The latitude and longitude texts of the address, unchanged, so that they
// are read exactly like typed decimal answers. Refused, with a message that
// quotes the address, unless it is an http or https address on GSI Maps
// (any path and query) whose fragment starts with a zoom and two plain
// decimal numbers within -90..90 and -180..180.
Result<CentreTexts> centreFromGsiMapsAddress(std::string_view address);

}  // namespace tilekml
