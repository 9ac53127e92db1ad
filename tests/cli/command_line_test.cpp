#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace tilekml {
namespace {

struct Sorted {
  const char* name;
  std::vector<std::string> arguments;
  Action action;
  std::string latitude, longitude, fileName;
  bool quiet = false;
};

TEST(CommandLine, SortsTheForms) {
  const Sorted cases[] = {
      {"no arguments: the dialogue", {}, Action::Dialogue, "", "", ""},
      {"the three answers", {"35.675", "139.75", "tokyo"}, Action::Answers, "35.675", "139.75", "tokyo"},
      {"negative numbers are answers", {"-33.91", "-.5", "sydney"}, Action::Answers, "-33.91", "-.5", "sydney"},
      {"options anywhere", {"35_40_30", "-q", "139_45_0", "t"}, Action::Answers, "35_40_30", "139_45_0", "t", true},
      {"-- ends the options", {"--", "-x", "1", "--quiet"}, Action::Answers, "-x", "1", "--quiet"},
      {"an empty name is an answer", {"1", "2", ""}, Action::Answers, "1", "2", ""},
      {"help beside other arguments", {"1", "--help"}, Action::Help, "", "", ""},
      {"-V", {"-V"}, Action::Version, "", "", ""},
  };
  for (const Sorted& c : cases) {
    Result<CommandLine> parsed = parseCommandLine(c.arguments);
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.refusal().message;
    const CommandLine* line = &parsed.value();
    EXPECT_EQ(line->action, c.action) << c.name;
    EXPECT_EQ(line->latitude, c.latitude) << c.name;
    EXPECT_EQ(line->longitude, c.longitude) << c.name;
    EXPECT_EQ(line->fileName, c.fileName) << c.name;
    EXPECT_EQ(line->quiet, c.quiet) << c.name;
  }
}

TEST(CommandLine, TakesOptionValuesJoinedOrSeparate) {
  Result<CommandLine> parsed =
      parseCommandLine({"--layer=std,pale", "--zoom", "12-16", "--kmz", "--at", "https://x/#1/2/3/", "n"});
  ASSERT_TRUE(parsed.ok()) << parsed.refusal().message;
  const CommandLine* line = &parsed.value();
  EXPECT_EQ(line->action, Action::Answers);
  EXPECT_EQ(*line->layers, "std,pale");
  EXPECT_EQ(*line->zoom, "12-16");
  EXPECT_TRUE(line->kmz);
  EXPECT_EQ(*line->address, "https://x/#1/2/3/");
  EXPECT_EQ(line->fileName, "n");
  // The live options also go with the dialogue.
  Result<CommandLine> dialogue = parseCommandLine({"--layer", "std"});
  ASSERT_TRUE(dialogue.ok()) << dialogue.refusal().message;
  EXPECT_EQ(dialogue.value().action, Action::Dialogue);
}

struct Refused {
  std::vector<std::string> arguments;
  const char* says;
};

TEST(CommandLine, RefusesWhatNoFormTakes) {
  const Refused cases[] = {
      {{"1"}, "got 1 argument)"},
      {{"1", "2"}, "got 2 arguments"},
      {{"1", "2", "3", "4"}, "got 4 arguments"},
      {{"--at", "https://x/#1/2/3/"}, "the file NAME (got 0)"},
      {{"--at", "https://x/#1/2/3/", "1", "2"}, "the file NAME (got 2)"},
      {{"--frob", "1", "2", "3"}, "unknown option '--frob'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--zoom"}, "'--zoom' needs a value"},
      {{"--layer", "std", "--layer", "pale"}, "given twice"},
      {{"--quiet=yes", "1", "2", "3"}, "takes no value"},
      {{"--quiet"}, "--quiet needs the answers"},
      {{"--kmz", "1", "2", "3"}, "add --layer"},
      {{"--zoom", "16"}, "add --layer"},
  };
  for (const Refused& c : cases) {
    Result<CommandLine> parsed = parseCommandLine(c.arguments);
    ASSERT_FALSE(parsed.ok()) << c.says;
    EXPECT_NE(parsed.refusal().message.find(c.says), std::string::npos) << parsed.refusal().message;
  }
}

}  // namespace
}  // namespace tilekml
