// The file name as a command-line answer: the stem the run adds its
// extension to.
#pragma once

#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml {

// The name without `extension` when it already ends in it ("tokyo.kml"
// with the KML extension is the file tokyo.kml), otherwise as it is.
std::string_view withoutExtension(std::string_view name, std::string_view extension);

// The stem of the answer `name` (code page 932, as stored) for a run that
// writes `extension`. An empty name, one of blanks only, or one that is the
// extension alone is refused; the refusal follows the answer's name ("is
// empty").
Result<std::string> nameAnswerStem(std::string_view name, std::string_view extension);

}  // namespace tilekml
