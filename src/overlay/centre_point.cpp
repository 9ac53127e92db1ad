#include "overlay/centre_point.h"

#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "numeric/number_reading.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

const StringValue FIELD_MARK = "_";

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
  beginStatement(rt, lines::CHOOSE_CENTRE_FORM);
  return stringSearch(1, latitudeText, FIELD_MARK) > 0 ? CentreForm::DegMinSec : CentreForm::Decimal;
}

double parseDegMinSec(Runtime& rt, const StringValue& text, std::uint16_t firstLine) {
  Arithmetic ar(rt.arith);

  // The first "_".
  beginStatement(rt, lines::after(firstLine, lines::DMS_FIND_FIRST_MARK));
  std::int16_t firstMark = narrowToInt16(stringSearch(1, text, FIELD_MARK));

  // The degrees before it; a missing "_" makes the length -1.
  beginStatement(rt, lines::after(firstLine, lines::DMS_READ_DEGREES));
  std::int16_t degrees =
      readField(rt, stringMid(text, 1, roundToArgument(ar.sub(ar.of(firstMark), ar.of(1)), rt.arith)));

  // The second "_".
  beginStatement(rt, lines::after(firstLine, lines::DMS_FIND_SECOND_MARK));
  std::int32_t afterFirst = roundToArgument(ar.add(ar.of(firstMark), ar.of(1)), rt.arith);
  std::int16_t secondMark = narrowToInt16(stringSearch(afterFirst, text, FIELD_MARK));

  // The minutes between the two.
  beginStatement(rt, lines::after(firstLine, lines::DMS_READ_MINUTES));
  Extended minutesLength = ar.sub(ar.sub(ar.of(secondMark), ar.of(firstMark)), ar.of(1));
  afterFirst = roundToArgument(ar.add(ar.of(firstMark), ar.of(1)), rt.arith);
  std::int16_t minutes = readField(rt, stringMid(text, afterFirst, roundToArgument(minutesLength, rt.arith)));

  // The text's length.
  beginStatement(rt, lines::after(firstLine, lines::DMS_TAKE_LENGTH));
  std::int16_t length = narrowToInt16(stringLength(text));

  // Everything after the second "_" is the seconds field.
  beginStatement(rt, lines::after(firstLine, lines::DMS_READ_SECONDS));
  Extended secondsLength = ar.sub(ar.of(length), ar.of(secondMark));
  std::int16_t seconds = readField(rt, stringRight(text, roundToArgument(secondsLength, rt.arith)));

  // ((degrees + minutes / 60) + seconds / 3600), in this grouping.
  beginStatement(rt, lines::after(firstLine, lines::DMS_JOIN_DEGREES));
  Extended value =
      ar.add(ar.add(ar.of(degrees), ar.div(ar.of(minutes), ar.of(60.0))), ar.div(ar.of(seconds), ar.of(3600.0)));
  return ar.storeDouble(value);
}

CentrePoint readCentrePoint(Runtime& rt, const StringValue& latitudeText, const StringValue& longitudeText) {
  CentrePoint centre;
  if (detectCentreForm(rt, latitudeText) == CentreForm::DegMinSec) {
    centre.latitude = parseDegMinSec(rt, latitudeText, lines::READ_LATITUDE_DMS);
    centre.longitude = parseDegMinSec(rt, longitudeText, lines::READ_LONGITUDE_DMS);
  } else {
    centre.latitude = readDecimal(rt, latitudeText, lines::READ_LATITUDE_DECIMAL);
    centre.longitude = readDecimal(rt, longitudeText, lines::READ_LONGITUDE_DECIMAL);
  }
  return centre;
}

}  // namespace tilekml
