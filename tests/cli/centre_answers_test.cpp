#include "cli/centre_answers.h"

#include <gtest/gtest.h>

namespace tilekml {
namespace {

struct Text {
  const char* text;
  CentreTextForm form;
  double degrees;       // by hand: degrees + minutes / 60 + seconds / 3600
  const char* refusal;  // nullptr: taken
};

constexpr CentreTextForm DECIMAL = CentreTextForm::Decimal;
constexpr CentreTextForm DMS = CentreTextForm::DegMinSec;

TEST(CentreText, TakesOnlyTheWholeForms) {
  const Text cases[] = {
      {"35.675", DECIMAL, 35.675, nullptr},
      {"-33.91", DECIMAL, -33.91, nullptr},
      {"+139", DECIMAL, 139, nullptr},
      {".5", DECIMAL, 0.5, nullptr},
      {"-.5", DECIMAL, -0.5, nullptr},
      {"35.", DECIMAL, 35, nullptr},
      {"0", DECIMAL, 0, nullptr},
      {"35_40_30", DMS, 35.675, nullptr},
      {"+35_40_30", DMS, 35.675, nullptr},
      {"35_40_30.25", DMS, 35.67506944444, nullptr},
      {"139_45_0", DMS, 139.75, nullptr},
      {"0_0_59.99", DMS, 0.016663888889, nullptr},
      // Not one of the forms, or not wholly.
      {"", DECIMAL, 0, "is empty"},
      {"abc", DECIMAL, 0, "is not in a form"},
      {"-", DECIMAL, 0, "is not in a form"},
      {"+", DECIMAL, 0, "is not in a form"},
      {".", DECIMAL, 0, "is not in a form"},
      {"35.6x", DECIMAL, 0, "is not in a form"},
      {"35,", DECIMAL, 0, "is not in a form"},
      {"35.6.7", DECIMAL, 0, "is not in a form"},
      {"+-35", DECIMAL, 0, "is not in a form"},
      {" 35", DECIMAL, 0, "is not in a form"},
      {"1e2", DECIMAL, 0, "is not in a form"},
      {"NaN", DECIMAL, 0, "is not in a form"},
      {"inf", DECIMAL, 0, "is not in a form"},
      {"0x23", DECIMAL, 0, "is not in a form"},
      {"35_40", DECIMAL, 0, "is not in a form"},
      {"35_40_", DECIMAL, 0, "is not in a form"},
      {"35__30", DECIMAL, 0, "is not in a form"},
      {"_40_30", DECIMAL, 0, "is not in a form"},
      {"35_40_30_1", DECIMAL, 0, "is not in a form"},
      {"35.5_40_30", DECIMAL, 0, "is not in a form"},  // whole degrees only
      {"35_40.5_30", DECIMAL, 0, "is not in a form"},  // whole minutes only
      {"35_40_+30", DECIMAL, 0, "is not in a form"},
      {"35_40_1e1", DECIMAL, 0, "is not in a form"},
      // The parts' ranges.
      {"35_70_30", DECIMAL, 0, "has 70 minutes: minutes and seconds are below 60"},
      {"35_40_60", DECIMAL, 0, "has 60 seconds"},
      {"35_59_59.999", DMS, 35.99999972222, nullptr},
      // Negative degrees_minutes_seconds: the decimal form to give instead.
      {"-35_40_30", DECIMAL, 0, "give it in decimal degrees (-35.675)"},
      {"-0_5_0", DECIMAL, 0, "give it in decimal degrees (-0.083333)"},
  };
  for (const Text& c : cases) {
    Result<CentreText> read = readCentreText(c.text);
    if (c.refusal != nullptr) {
      ASSERT_FALSE(read.ok()) << "'" << c.text << "'";
      EXPECT_NE(read.refusal().message.find(c.refusal), std::string::npos) << read.refusal().message;
      continue;
    }
    ASSERT_TRUE(read.ok()) << "'" << c.text << "': " << read.refusal().message;
    EXPECT_EQ(read.value().form, c.form) << c.text;
    EXPECT_NEAR(read.value().degrees, c.degrees, 1e-10) << c.text;
  }
}

TEST(CentreAnswers, TakesBothInOneFormOnTheGlobe) {
  struct Pair {
    const char* latitude;
    const char* longitude;
    const char* refusal;  // nullptr: taken
  };
  const std::string digits(250, '9');
  const Pair cases[] = {
      {"35.675", "139.75", nullptr},
      {"35_40_30", "139_45_0", nullptr},
      {"90", "180", nullptr},
      {"-90", "-180", nullptr},
      {"90_0_0", "180_0_0", nullptr},
      // The latitude chooses the form; the longitude must follow it.
      {"35.675", "139_45_0", "LON is in degrees_minutes_seconds and LAT in decimal degrees: give both in one form"},
      {"35_40_30", "139.75", "LON is in decimal degrees and LAT in degrees_minutes_seconds"},
      {"35", "139_45_0", "give both in one form"},
      // Each is named in its own refusal.
      {"abc", "139.75", "LAT is not in a form"},
      {"35.675", "", "LON is empty"},
      {"35_70_30", "139_45_0", "LAT has 70 minutes"},
      // Off the globe; swapped answers are pointed out where that would fit.
      {"90.5", "0", "LAT is outside -90..90 degrees; are the two swapped?"},
      {"90_0_1", "100_0_0", "LAT is outside -90..90 degrees"},
      {"139.75", "35.675", "LAT is outside -90..90 degrees; are the two swapped? The latitude comes first"},
      {"139.75", "139.75", "LAT is outside -90..90 degrees"},
      {"35.675", "180.5", "LON is outside -180..180 degrees"},
      {"35_40_30", "180_0_1", "LON is outside -180..180 degrees"},
      {digits.c_str(), "0", "LAT is outside -90..90 degrees"},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
    Result<> checked = checkCentreAnswers({c.latitude, "LAT"}, {c.longitude, "LON"});
    if (c.refusal == nullptr) {
      EXPECT_TRUE(checked.ok()) << checked.refusal().message;
      continue;
    }
    ASSERT_FALSE(checked.ok());
    EXPECT_NE(checked.refusal().message.find(c.refusal), std::string::npos) << checked.refusal().message;
    if (std::string(c.refusal).find("swapped") == std::string::npos) {
      EXPECT_EQ(checked.refusal().message.find("swapped"), std::string::npos) << checked.refusal().message;
    }
  }
}

}  // namespace
}  // namespace tilekml
