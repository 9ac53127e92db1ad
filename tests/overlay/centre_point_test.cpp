#include <gtest/gtest.h>

#include "overlay/centre_point.h"
#include "overlay/statement_lines.h"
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
      {"-35_30_0", -34.5},   // the sign belongs to the degrees only
      {"35_75_90", 36.275},  // minutes and seconds are not range-checked
      {"35_40_", 35 + 40 / 60.0},
      {"35__30", 35 + 30 / 3600.0},
      {"35__", 35.0},                   // empty fields read as 0
      {"35.5_0_0", 36.0},               // the int16 store rounds to even
      {"35_0_30_9", 35 + 30 / 3600.0},  // the seconds field reads its leading number
  };
  for (const Case& c : cases) {
    InProcessRun run;
    EXPECT_DOUBLE_EQ(parseDegMinSec(run.rt, c.text, lines::READ_LATITUDE_DMS), c.degrees) << c.text;
  }
}

TEST(CentrePoint, DecimalTextsKeepTheirReadPrecision) {
  InProcessRun run;
  // Fewer than eight digits read as a single; eight as a double.
  EXPECT_EQ(readCentrePoint(run.rt, "35.675", "139.75").latitude, 35.674999237060546875);
  EXPECT_EQ(readCentrePoint(run.rt, "35.6750000", "0").latitude, 35.6749999999999971578290569595992565155029296875);
}

TEST(CentrePoint, MalformedAnswersStopAtTheirLine) {
  struct Case {
    const char* latitude;
    const char* longitude;
    ErrorCode code;
    std::uint16_t line;
  };
  using namespace lines;
  const std::uint16_t LATITUDE = READ_LATITUDE_DMS, LONGITUDE = READ_LONGITUDE_DMS;
  const Case cases[] = {
      {"35_40_30", "139.75", ERR_INVALID_ARGUMENT, after(LONGITUDE, DMS_READ_DEGREES)},  // longitude without "_"
      {"35_40", "139_45_0", ERR_INVALID_ARGUMENT, after(LATITUDE, DMS_READ_MINUTES)},    // one "_" only
      {"35_40_30", "139_45", ERR_INVALID_ARGUMENT, after(LONGITUDE, DMS_READ_MINUTES)},
      {"40000_0_0", "139_45_0", ERR_OVERFLOW, after(LATITUDE, DMS_READ_DEGREES)},  // degrees beyond int16
      {"35_40000_0", "139_45_0", ERR_OVERFLOW, after(LATITUDE, DMS_READ_MINUTES)},
      {"35_0_40000", "139_45_0", ERR_OVERFLOW, after(LATITUDE, DMS_READ_SECONDS)},
      {"35_40_30", "139_45_1e40", ERR_OVERFLOW, after(LONGITUDE, DMS_READ_SECONDS)},  // the reader's own overflow
      {"1e999", "0", ERR_OVERFLOW, READ_LATITUDE_DECIMAL},
      {"0", "1e999", ERR_OVERFLOW, READ_LONGITUDE_DECIMAL},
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
