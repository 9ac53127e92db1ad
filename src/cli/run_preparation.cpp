#include "cli/run_preparation.h"

#include "cli/centre_answers.h"
#include "cli/fetch_environment.h"
#include "cli/full_width_forms.h"
#include "cli/gsi_maps_address.h"
#include "cli/live_choices.h"
#include "cli/name_answer.h"
#include "cli/quoted_argument.h"
#include "cli/typed_answer.h"
#include "console/terminal_encoding.h"
#include "layers/level_plan.h"
#include "layers/live_options.h"
#include "layers/live_package.h"

namespace tilekml {
namespace {

// One argument read as the same text typed; the refusal names it.
Result<std::string> readAnswer(std::string_view what, const std::string& argument, TextConverter& converter) {
  Result<std::string> read = readArgumentAnswer(argument, converter);
  if (!read.ok()) {
    return Refusal{"the " + std::string(what) + " " + quotedArgument(argument) + " " + read.refusal().message};
  }
  return read;
}

// A coordinate argument (or an address's field): read as typed, then its
// full-width digits and signs as ASCII.
Result<std::string> readCoordinate(std::string_view what, const std::string& argument, TextConverter& converter) {
  Result<std::string> read = readAnswer(what, argument, converter);
  if (!read.ok()) return read;
  return withAsciiForms(read.value());
}

Result<GivenAnswers> readAnswers(const CommandLine& line, const std::string& consoleEncoding) {
  TextConverter converter;
  std::string why;
  if (!converter.open(consoleEncoding, std::string(CODE_PAGE_932), why)) {
    return Refusal{"unknown console encoding '" + consoleEncoding + "': " + why};
  }
  std::string latitude = line.latitude;
  std::string longitude = line.longitude;
  if (line.address) {
    Result<CentreTexts> centre = centreFromGsiMapsAddress(*line.address);
    if (!centre.ok()) return Refusal{"--at: " + centre.refusal().message};
    latitude = centre.value().latitude;
    longitude = centre.value().longitude;
  }
  GivenAnswers answers;
  if (line.box || line.route) {
    // The area is given: the name is the only answer.
    Result<std::string> name = readAnswer("file name", line.fileName, converter);
    if (!name.ok()) return name.refusal();
    answers.fileName = std::move(name.value());
    return answers;
  }
  Result<std::string> north = readCoordinate("latitude", latitude, converter);
  if (!north.ok()) return north.refusal();
  Result<std::string> east = readCoordinate("longitude", longitude, converter);
  if (!east.ok()) return east.refusal();
  Result<> centre = checkCentreAnswers({north.value(), "the latitude " + quotedArgument(latitude)},
                                       {east.value(), "the longitude " + quotedArgument(longitude)});
  if (!centre.ok()) return centre.refusal();
  answers.latitude = std::move(north.value());
  answers.longitude = std::move(east.value());

  Result<std::string> name = readAnswer("file name", line.fileName, converter);
  if (!name.ok()) return name.refusal();
  answers.fileName = std::move(name.value());
  return answers;
}

}  // namespace

Result<RunRequest> prepareRunRequest(const CommandLine& line, const std::string& consoleEncoding,
                                     const std::string& tileServer, std::string_view version) {
  RunRequest request;
  request.tileServer = tileServer;
  if (line.action == Action::Answers) {
    Result<GivenAnswers> answers = readAnswers(line, consoleEncoding);
    if (!answers.ok()) return answers.refusal();
    request.answers = std::move(answers.value());
  }
  if (line.layers) {
    Result<layers::LiveRequest> live = readLiveChoices(line);
    if (!live.ok()) return live.refusal();
    request.live = std::move(live.value());
    if (!request.live->routeName.empty()) {
      // The document is UTF-8; the file name came in the console's encoding.
      TextConverter toUtf8;
      std::string why;
      if (toUtf8.open(consoleEncoding, "UTF-8", why)) {
        request.live->routeName = toUtf8.convert(request.live->routeName, true).bytes;
      }
    }
    if (request.live->fetches()) {
      if (Result<> settings = readFetchEnvironment(request.live->fetch); !settings.ok()) return settings.refusal();
      request.live->fetch.version = std::string(version);
    }
  }
  if (request.answers) {
    // The name takes the extension of the output the run writes.
    const layers::OutputKind& kind = request.live ? layers::liveOutputKind(*request.live) : layers::KML_FILE;
    Result<std::string> stem = nameAnswerStem(request.answers->fileName, kind.extension);
    if (!stem.ok()) return Refusal{"the file name " + quotedArgument(line.fileName) + " " + stem.refusal().message};
    request.answers->fileName = std::move(stem.value());
  }
  return request;
}

}  // namespace tilekml
