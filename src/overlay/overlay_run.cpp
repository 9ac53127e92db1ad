#include "overlay/overlay_run.h"

#include "console/input_statement.h"
#include "console/run_frame.h"
#include "overlay/banner.h"

namespace tilekml {
namespace {

// "中心　緯度；", "中心　経度；", "FileName ;"
constexpr std::string_view LATITUDE_PROMPT = "\x92\x86\x90\x53\x81\x40\x88\xdc\x93\x78\x81\x47";
constexpr std::string_view LONGITUDE_PROMPT = "\x92\x86\x90\x53\x81\x40\x8c\x6f\x93\x78\x81\x47";
constexpr std::string_view FILE_NAME_PROMPT = "FileName ;";

struct Answers {
  StringValue latitude;
  StringValue longitude;
  StringValue fileName;
};

void ask(Runtime& rt, std::uint16_t line, std::string_view prompt, StringValue& answer) {
  beginStatement(rt, line);
  inputPrompt(rt, prompt, PromptKind::PromptAndMark);
  inputItems(rt, answer);
}

void askInputs(Runtime& rt, Answers& answers) {
  ask(rt, 18, LATITUDE_PROMPT, answers.latitude);
  ask(rt, 19, LONGITUDE_PROMPT, answers.longitude);
  ask(rt, 21, FILE_NAME_PROMPT, answers.fileName);
}

}  // namespace

void runOverlayGenerator(Runtime& rt, const std::string& tileServerBase) {
  (void)tileServerBase;
  registerModule(rt, MODULE_NAME);
  showBanner(rt);
  Answers answers;
  askInputs(rt, answers);
  beginStatement(rt, 238);
  endRun(rt, EXIT_AFTER_END);
}

}  // namespace tilekml
