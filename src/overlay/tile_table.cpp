#include "overlay/tile_table.h"

#include "console/console_output.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "numeric/number_text.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

const StringValue BLANK = " ";
const StringValue FOLDER_MARK = "-";

// n + step, stored into a 32-bit variable.
ArcSeconds advance(Runtime& rt, ArcSeconds n) {
  Arithmetic ar(rt.arith);
  return roundToInt32(ar.add(ar.of(n), ar.of(TILE_STEP_SECONDS)), rt.arith);
}

double degreesOf(Runtime& rt, ArcSeconds count) {
  Arithmetic ar(rt.arith);
  return ar.storeDouble(ar.div(ar.of(count), ar.of(3600.0)));
}

// One pass of the inner loop: the tile at (x, y).
void addTile(Runtime& rt, ArcSeconds x, ArcSeconds y, const StringValue& tileServerBase, TileTable& table) {
  Arithmetic ar(rt.arith);
  StringValue name = makeTileName(rt, x, y);

  beginStatement(rt, lines::LIST_TILE_NUMBER);
  selectConsole(rt.console, 0);
  printNumber(rt.console, ar.add(ar.of(table.tileCount), ar.of(1)), rt.arith, Separator::Zone);
  beginStatement(rt, lines::LIST_TILE_NAME);
  selectConsole(rt.console, 0);
  printString(rt.console, name, Separator::NewLine);

  // The folder is the text before the first "-": empty for a negative
  // longitude.
  beginStatement(rt, lines::FIND_FOLDER_MARK);
  std::int16_t folderMark = narrowToInt16(stringSearch(1, name, FOLDER_MARK));
  beginStatement(rt, lines::TAKE_FOLDER);
  StringValue folder = stringLeft(name, roundToArgument(ar.sub(ar.of(folderMark), ar.of(1)), rt.arith));

  beginStatement(rt, lines::COUNT_TILE);
  table.tileCount = roundToInt16(ar.add(ar.of(table.tileCount), ar.of(1)), rt.arith);

  beginStatement(rt, lines::STORE_TILE_URL);
  StringValue url = concatenate(concatenate(concatenate(tileServerBase, folder), "/"), name);
  assignString(elementAt(table.urls, {table.tileCount}), url);

  beginStatement(rt, lines::TILE_SOUTH_DEGREES);
  double south = degreesOf(rt, y);
  beginStatement(rt, lines::TILE_WEST_DEGREES);
  double west = degreesOf(rt, x);
  beginStatement(rt, lines::STORE_WEST_EDGE);
  elementAt(table.edges, {table.tileCount, WEST_EDGE}) = west;
  beginStatement(rt, lines::STORE_SOUTH_EDGE);
  elementAt(table.edges, {table.tileCount, SOUTH_EDGE}) = south;
}

}  // namespace

StringValue makeTileName(Runtime& rt, ArcSeconds longitude, ArcSeconds latitude) {
  beginStatement(rt, lines::NAME_TEXT);
  StringValue text = concatenate(
      concatenate(concatenate(concatenate(longToText(longitude), "00-"), longToText(latitude)), "00-"), "img.png");

  // Every blank goes: the sign positions of positive counts.
  beginStatement(rt, lines::NAME_CLEAR);
  StringValue name;
  beginStatement(rt, lines::NAME_CLEAR_CHARACTER);
  StringValue character;
  beginStatement(rt, lines::NAME_TAKE_LENGTH);
  std::int16_t length = narrowToInt16(stringLength(text));
  beginStatement(rt, lines::NAME_FIRST_INDEX);
  std::int16_t i = 1;
  while (i <= length) {
    beginStatement(rt, lines::NAME_TAKE_CHARACTER);
    character = stringMid(text, i, 1);
    beginStatement(rt, lines::NAME_KEEP_CHARACTER);
    if (compareStrings(character, BLANK) != Comparison::Equal) {
      beginStatement(rt, lines::NAME_KEEP_CHARACTER);
      name = concatenate(name, character);
    }
    beginStatement(rt, lines::NAME_NEXT_INDEX);
    stepInt16(i, 1);
  }
  beginStatement(rt, lines::NAME_RESULT);
  text = name;
  return text;
}

void enumerateTiles(Runtime& rt, const TileWindow& window, const StringValue& tileServerBase, TileTable& table) {
  beginStatement(rt, lines::START_LONGITUDE);
  ArcSeconds x = window.west;
  for (;;) {
    beginStatement(rt, lines::TEST_LONGITUDE);
    if (!(x <= window.east)) break;
    beginStatement(rt, lines::START_LATITUDE);
    ArcSeconds y = window.south;
    for (;;) {
      beginStatement(rt, lines::TEST_LATITUDE);
      if (!(y <= window.north)) break;
      addTile(rt, x, y, tileServerBase, table);
      beginStatement(rt, lines::NEXT_LATITUDE);
      y = advance(rt, y);
      beginStatement(rt, lines::END_LATITUDE_LOOP);
    }
    beginStatement(rt, lines::NEXT_LONGITUDE);
    x = advance(rt, x);
    beginStatement(rt, lines::END_LONGITUDE_LOOP);
  }
}

}  // namespace tilekml
