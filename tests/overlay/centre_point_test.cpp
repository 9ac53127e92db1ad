#include <gtest/gtest.h>

#include "overlay/centre_point.h"
#include "support/in_process.h"

namespace tilekml {
namespace {

using testing::InProcessRun;
using testing::raisedBy;

TEST(CentrePoint, FormIsTakenFromTheLatitudeAlone) {
  InProcessRun run;
  EXPECT_EQ(detectCentreForm(run.rt, "35_40_30"), CentreForm::DegMinSec);
  EXPECT_EQ(detectCentreForm(run.rt, "35.675"), CentreForm::Decimal);
  // The longitude is read in the latitude's form: 139_45_0 as a decimal
  // text reads up to the "_".
  CentrePoint centre = readCentrePoint(run.rt, "35.675", "139_45_0");
  EXPECT_EQ(centre.longitude, 139.0);
}

TEST(CentrePoint, DegreesMinutesSeconds) {
  struct Case {
    const char* text;
    double degrees;
  };
  const Case cases[] = {
      {"35_40_30", 35.6749999999999971578290569595992565155029296875},
      {"139_45_0", 139.75},
      {"-35_30_0", -34.5},       // the sign belongs to the degrees only
      {"35_75_90", 36.275},      // minutes and seconds are not range-checked
      {"35_40_", 35 + 40 / 60.0},
      {"35__30", 35 + 30 / 3600.0},
      {"35__", 35.0},            // empty fields read as 0
      {"35.5_0_0", 36.0},        // the int16 store rounds to even
      {"35_0_30_9", 35 + 30 / 3600.0},  // the seconds field reads its leading number
  };
  for (const Case& c : cases) {
    InProcessRun run;
    EXPECT_DOUBLE_EQ(parseDegMinSec(run.rt, c.text, 25), c.degrees) << c.text;
  }
}

TEST(CentrePoint, DecimalTextsKeepTheirReadPrecision) {
  InProcessRun run;
  // Fewer than eight digits read as a single; eight as a double.
  EXPECT_EQ(readCentrePoint(run.rt, "35.675", "139.75").latitude, 35.674999237060546875);
  EXPECT_EQ(readCentrePoint(run.rt, "35.6750000", "0").latitude,
            35.6749999999999971578290569595992565155029296875);
}

TEST(CentrePoint, MalformedAnswersStopAtTheirLine) {
  struct Case {
    const char* latitude;
    const char* longitude;
    ErrorCode code;
    std::uint16_t line;
  };
  const Case cases[] = {
      {"35_40_30", "139.75", ERR_INVALID_ARGUMENT, 34},  // longitude without "_"
      {"35_40", "139_45_0", ERR_INVALID_ARGUMENT, 28},   // one "_" only
      {"35_40_30", "139_45", ERR_INVALID_ARGUMENT, 36},
      {"40000_0_0", "139_45_0", ERR_OVERFLOW, 26},       // degrees beyond int16
      {"35_40000_0", "139_45_0", ERR_OVERFLOW, 28},
      {"35_0_40000", "139_45_0", ERR_OVERFLOW, 30},
      {"35_40_30", "139_45_1e40", ERR_OVERFLOW, 38},     // the reader's own overflow
      {"1e999", "0", ERR_OVERFLOW, 42},
      {"0", "1e999", ERR_OVERFLOW, 46},
  };
  for (const Case& c : cases) {
    InProcessRun run;
    auto raised = raisedBy(run.rt, [&] { readCentrePoint(run.rt, c.latitude, c.longitude); });
    ASSERT_TRUE(raised) << c.latitude << " / " << c.longitude;
    EXPECT_EQ(raised->code, c.code) << c.latitude << " / " << c.longitude;
    EXPECT_EQ(raised->line, c.line) << c.latitude << " / " << c.longitude;
  }
}

}  // namespace
}  // namespace tilekml
