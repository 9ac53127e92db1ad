#include "cli/run_preparation.h"

#include "cli/gsi_maps_address.h"
#include "cli/typed_answer.h"
#include "console/terminal_encoding.h"
#include "layers/level_plan.h"
#include "layers/live_options.h"

namespace tilekml {
namespace {

bool readAnswer(std::string_view what, const std::string& argument, TextConverter& converter, std::string& answer,
                std::string& error) {
  std::string why;
  std::optional<std::string> read = readArgumentAnswer(argument, converter, why);
  if (!read) {
    // A long argument is named by its size, not repeated whole.
    constexpr std::size_t QUOTED_AT_MOST = 60;
    std::string shown =
        argument.size() <= QUOTED_AT_MOST ? "'" + argument + "'" : "of " + std::to_string(argument.size()) + " bytes";
    error = "the " + std::string(what) + " " + shown + " " + why;
    return false;
  }
  answer = std::move(*read);
  return true;
}

std::optional<GivenAnswers> readAnswers(const CommandLine& line, const std::string& consoleEncoding,
                                        std::string& error) {
  TextConverter converter;
  std::string why;
  if (!converter.open(consoleEncoding, std::string(CODE_PAGE_932), why)) {
    error = "unknown console encoding '" + consoleEncoding + "': " + why;
    return std::nullopt;
  }
  std::string latitude = line.latitude;
  std::string longitude = line.longitude;
  if (line.address) {
    std::optional<CentreTexts> centre = centreFromGsiMapsAddress(*line.address);
    if (!centre) {
      error = "'" + *line.address + "' is no GSI Maps address; expected " + std::string(GSI_MAPS_ADDRESS_FORM);
      return std::nullopt;
    }
    latitude = centre->latitude;
    longitude = centre->longitude;
  }
  GivenAnswers answers;
  if (!readAnswer("latitude", latitude, converter, answers.latitude, error) ||
      !readAnswer("longitude", longitude, converter, answers.longitude, error) ||
      !readAnswer("file name", line.fileName, converter, answers.fileName, error)) {
    return std::nullopt;
  }
  return answers;
}

std::optional<layers::LiveRequest> readLiveOptions(const CommandLine& line, std::string& error) {
  layers::LiveRequest live;
  Result<std::vector<const layers::TileLayer*>> chosen = layers::parseLayerList(*line.layers);
  if (!chosen.ok()) {
    error = "--layer: " + chosen.refusal().message;
    return std::nullopt;
  }
  live.layers = std::move(chosen.value());
  if (line.zoom) {
    Result<layers::ZoomChoice> zoom = layers::parseZoom(*line.zoom);
    if (!zoom.ok()) {
      error = "--zoom: " + zoom.refusal().message;
      return std::nullopt;
    }
    live.zoom = zoom.value();
  }
  if (Result<> refused = layers::checkZoomChoice(live.layers, live.zoom); !refused.ok()) {
    error = "--zoom: " + refused.refusal().message;
    return std::nullopt;
  }
  live.kmz = line.kmz;
  return live;
}

}  // namespace

std::optional<RunRequest> prepareRunRequest(const CommandLine& line, const std::string& consoleEncoding,
                                            const std::string& tileServer, std::string& error) {
  RunRequest request;
  request.tileServer = tileServer;
  if (line.action == Action::Answers) {
    request.answers = readAnswers(line, consoleEncoding, error);
    if (!request.answers) return std::nullopt;
  }
  if (line.layers) {
    request.live = readLiveOptions(line, error);
    if (!request.live) return std::nullopt;
  }
  return request;
}

}  // namespace tilekml
