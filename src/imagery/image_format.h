// Which codec a body is for, known by its first bytes: a server's error
// page or an empty body is neither.
#pragma once

#include <string_view>

namespace tilekml::imagery {

enum class ImageFormat { PNG, JPEG, NEITHER };

ImageFormat sniffImageFormat(std::string_view bytes);

}  // namespace tilekml::imagery
