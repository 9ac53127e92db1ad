// The centre of a view of GSI Maps (maps.gsi.go.jp), whose address carries
// the view in its fragment: "#ZOOM/LATITUDE/LONGITUDE/" and then optional
// fields such as "&base=std&ls=std".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tilekml {

inline constexpr std::string_view GSI_MAPS_ADDRESS_FORM =
    "https://maps.gsi.go.jp/#ZOOM/LATITUDE/LONGITUDE/ (for example "
    "https://maps.gsi.go.jp/#16/35.675000/139.750000/&base=std&ls=std)";

struct CentreTexts {
  std::string latitude;  // decimal degrees, as the address spells them
  std::string longitude;
};

// The latitude and longitude texts of the address, unchanged, so that they
// are read exactly like typed decimal answers. Empty when the address has no
// such fragment, or a coordinate is not a plain decimal number or lies
// outside -90..90 / -180..180.
std::optional<CentreTexts> centreFromGsiMapsAddress(std::string_view address);

}  // namespace tilekml
