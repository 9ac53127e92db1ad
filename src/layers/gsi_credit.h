// The credit GSI asks for wherever its tiles are shown: the source named
// as 「出典：国土地理院」 with the content and the address of its page
// (国土地理院コンテンツ利用規約, https://www.gsi.go.jp/kikakuchousei/kikakuchousei40182.html;
// 出典の記載, https://www.gsi.go.jp/LAW/2930-meizi.html). For tiles that
// page is the tile list.
#pragma once

#include <string_view>

namespace tilekml::layers {

inline constexpr std::string_view GSI_CREDIT = "出典：国土地理院";
inline constexpr std::string_view GSI_NAME = "国土地理院";
inline constexpr std::string_view GSI_TILES_NAME = "地理院タイル";
inline constexpr std::string_view GSI_TILE_LIST_URL = "https://maps.gsi.go.jp/development/ichiran.html";

}  // namespace tilekml::layers
