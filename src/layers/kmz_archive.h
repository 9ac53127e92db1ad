// A KMZ: a zip archive whose root document is doc.kml, deflated.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "layers/result.h"

namespace tilekml::layers {

inline constexpr std::string_view KMZ_DOCUMENT_NAME = "doc.kml";

// The archive's bytes, built in memory; `modified` is the time stamp of
// doc.kml inside it.
Result<std::string> kmzArchive(std::string_view kml, std::time_t modified);

}  // namespace tilekml::layers
