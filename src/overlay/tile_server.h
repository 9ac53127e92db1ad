// The tile server setting: scheme and host of the server whose tile images
// the document points at.
#pragma once

#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml {

inline constexpr std::string_view TILE_SERVER_VARIABLE = "TILEKML_TILE_SERVER";
inline constexpr std::string_view DEFAULT_TILE_SERVER = "https://cyberjapandata.gsi.go.jp";
inline constexpr std::string_view TILE_PATH = "/data/15nti/new/";

// The address is written into XML unescaped, so only "http://" or
// "https://", host name characters and an optional ":port" pass.
bool isValidTileServer(std::string_view address);

// The tile server from the environment, scheme and host without a final
// "/" (the classic tiles' base address adds TILE_PATH to it), or why the
// setting is not a valid address.
Result<std::string> tileServerFromEnvironment();

}  // namespace tilekml
