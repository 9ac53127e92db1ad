// The package of a live output: which kind of output a request makes, and
// its entries.
#pragma once

#include <ctime>
#include <string_view>

#include "layers/live_document.h"
#include "layers/live_request.h"
#include "layers/output_package.h"

namespace tilekml::layers {

// The kind of output the request writes.
const OutputKind& liveOutputKind(const LiveRequest& request);

// The package of `plan`'s document as the request asks for it; it refers to
// the plan, which must outlive it. `modified` stamps the archive's entries.
OutputPackage livePackage(const LivePlan& plan, const LiveRequest& request, std::string_view server,
                          const GeoPoint& centre, std::time_t modified);

}  // namespace tilekml::layers
