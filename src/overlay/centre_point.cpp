#include "overlay/centre_point.h"

#include "run/run_frame.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "numeric/number_reading.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

const StringValue FIELD_MARK = "_";

constexpr std::uint16_t LATITUDE_FIRST_LINE = 25;
constexpr std::uint16_t LONGITUDE_FIRST_LINE = 33;
constexpr std::uint16_t LATITUDE_DECIMAL_LINE = 42;
constexpr std::uint16_t LONGITUDE_DECIMAL_LINE = 46;

// A field's text read as a number and stored into a 16-bit variable.
std::int16_t readField(Runtime& rt, const StringValue& field) {
  Arithmetic ar(rt.arith);
  return roundToInt16(ar.of(textToNumber(field).value), rt.arith);
}


double readDecimal(Runtime& rt, const StringValue& text, std::uint16_t line) {
  beginStatement(rt, line);
  Arithmetic ar(rt.arith);
  return ar.storeDouble(ar.of(textToNumber(text).value));
}

}  // namespace

CentreForm detectCentreForm(Runtime& rt, const StringValue& latitudeText) {
  beginStatement(rt, 24);
  return stringSearch(1, latitudeText, FIELD_MARK) > 0 ? CentreForm::DegMinSec : CentreForm::Decimal;
}

double parseDegMinSec(Runtime& rt, const StringValue& text, std::uint16_t firstLine) {
  Arithmetic ar(rt.arith);
  std::uint16_t line = firstLine;

  // Step 1: the first "_".
  beginStatement(rt, line++);
  std::int16_t p1 = narrowToInt16(stringSearch(1, text, FIELD_MARK));

  // Step 2: the degrees before it; a missing "_" makes the length -1.
  beginStatement(rt, line++);
  std::int16_t degrees =
      readField(rt, stringMid(text, 1, roundToArgument(ar.sub(ar.of(p1), ar.of(1)), rt.arith)));

  // Step 3: the second "_".
  beginStatement(rt, line++);
  std::int32_t afterFirst = roundToArgument(ar.add(ar.of(p1), ar.of(1)), rt.arith);
  std::int16_t p2 = narrowToInt16(stringSearch(afterFirst, text, FIELD_MARK));

  // Step 4: the minutes between the two.
  beginStatement(rt, line++);
  Extended minutesLength = ar.sub(ar.sub(ar.of(p2), ar.of(p1)), ar.of(1));
  afterFirst = roundToArgument(ar.add(ar.of(p1), ar.of(1)), rt.arith);
  std::int16_t minutes =
      readField(rt, stringMid(text, afterFirst, roundToArgument(minutesLength, rt.arith)));

  // Step 5: the text's length.
  beginStatement(rt, line++);
  std::int16_t length = narrowToInt16(stringLength(text));

  // Step 6: everything after the second "_" is the seconds field.
  beginStatement(rt, line++);
  Extended secondsLength = ar.sub(ar.of(length), ar.of(p2));
  std::int16_t seconds = readField(rt, stringRight(text, roundToArgument(secondsLength, rt.arith)));

  // Step 7: ((degrees + minutes / 60) + seconds / 3600), in this grouping.
  beginStatement(rt, line);
  Extended value = ar.add(ar.add(ar.of(degrees), ar.div(ar.of(minutes), ar.of(60.0))),
                          ar.div(ar.of(seconds), ar.of(3600.0)));
  return ar.storeDouble(value);
}

CentrePoint readCentrePoint(Runtime& rt, const StringValue& latitudeText,
                            const StringValue& longitudeText) {
  CentrePoint centre;
  if (detectCentreForm(rt, latitudeText) == CentreForm::DegMinSec) {
    centre.latitude = parseDegMinSec(rt, latitudeText, LATITUDE_FIRST_LINE);
    centre.longitude = parseDegMinSec(rt, longitudeText, LONGITUDE_FIRST_LINE);
  } else {
    centre.latitude = readDecimal(rt, latitudeText, LATITUDE_DECIMAL_LINE);
    centre.longitude = readDecimal(rt, longitudeText, LONGITUDE_DECIMAL_LINE);
  }
  return centre;
}

}  // namespace tilekml
