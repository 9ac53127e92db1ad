// The one check of the names channels take, for the opens themselves and
// for whoever checks a name before the run: each refusal carries the
// runtime error code the open raises for it and a reason that names the
// file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/channel_table.h"
#include "files/platform_file.h"
#include "values/result.h"

namespace tilekml {

// The rules of the name itself (code page 932 bytes), in the order an open
// applies them: its length, an empty name, a device, the text before a
// colon, the record length given in parentheses (when there is one), a
// wildcard or a NUL, and whether the file system's encoding can hold it.
// Passed, it gives the name as the file system spells it.
Result<std::string> checkChannelName(const ChannelTable& table, std::string_view name,
                                     std::optional<std::string_view> recordOption = std::nullopt);

// The rule of where the name leads: its full path, as the tool counts its
// bytes, is at most MAX_FULL_PATH long.
Result<> checkFullPath(const ChannelTable& table, const NamedEntry& where, std::string_view name);

// A record length given in parentheses: decimal digits only, 1 to 2048.
std::optional<std::uint16_t> readRecordOption(std::string_view option);

}  // namespace tilekml
