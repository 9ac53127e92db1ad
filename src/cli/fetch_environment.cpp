#include "cli/fetch_environment.h"

#include <cstdlib>

#include "fetch/fetch_settings.h"

namespace tilekml {

Result<std::string> cacheDirectoryFromEnvironment() {
  return fetch::cacheDirectory(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
}

Result<> readFetchEnvironment(layers::FetchChoice& choice) {
  Result<std::string> directory = cacheDirectoryFromEnvironment();
  if (!directory.ok()) return directory.refusal();
  Result<std::uint64_t> cap = fetch::cacheMaxBytes(std::getenv("TILEKML_CACHE_MAX"));
  if (!cap.ok()) return cap.refusal();
  Result<double> scale = fetch::fetchTimeScale(std::getenv("TILEKML_FETCH_TIME_SCALE"));
  if (!scale.ok()) return scale.refusal();
  choice.cacheDirectory = std::move(directory.value());
  choice.cacheMaxBytes = cap.value();
  choice.timeScale = scale.value();
  return DONE;
}

}  // namespace tilekml
