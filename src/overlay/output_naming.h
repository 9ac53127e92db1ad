// The output file's name, from the answer to the name on disk, for the
// classic document and every live output alike.
#pragma once

#include <string>
#include <string_view>

#include "files/channel_table.h"
#include "layers/output_kind.h"
#include "layers/output_name.h"
#include "run/runtime.h"
#include "values/result.h"

namespace tilekml {

// Why the tool refuses `name` (code page 932) as the name of a new file, by
// the rules its channels apply (too long, empty, a device, no drive before
// a colon, a wildcard or a NUL, a name the file system's encoding cannot
// hold, a full path too long). The reason names the file; its error is the
// runtime error an open of that name raises.
Result<> checkFileName(const ChannelTable& names, const std::string& name);

// The name in the file system's encoding, or the runtime error (in the
// refusal's `error`) that refuses it.
Result<std::string> outputPathOf(const Runtime& rt, const std::string& name);

}  // namespace tilekml
