// A KMZ: a zip archive whose root document is doc.kml, deflated.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml::layers {

inline constexpr std::string_view KMZ_DOCUMENT_NAME = "doc.kml";

// The archive's bytes, built in memory; `modified` is the time stamp of
// doc.kml inside it.
Result<std::string> kmzArchive(std::string_view kml, std::time_t modified);

// Why no archive can be made on this machine (the zip library cannot be
// loaded), or nothing when one can; asked before a run, so that a run that
// must make an archive is not refused only at its end.
std::optional<std::string> kmzUnavailable();

}  // namespace tilekml::layers
