#include "overlay/tile_table.h"

#include "console/console_output.h"
#include "run/run_frame.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "numeric/number_text.h"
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
void addTile(Runtime& rt, ArcSeconds x, ArcSeconds y, const StringValue& tileServerBase,
             TileTable& table) {
  Arithmetic ar(rt.arith);
  StringValue name = makeTileName(rt, x, y);

  beginStatement(rt, 155);
  selectConsole(rt.console, 0);
  printNumber(rt.console, ar.add(ar.of(table.count), ar.of(1)), rt.arith, Separator::Zone);
  beginStatement(rt, 156);
  selectConsole(rt.console, 0);
  printString(rt.console, name, Separator::NewLine);

  // The folder is the text before the first "-": empty for a negative
  // longitude.
  beginStatement(rt, 157);
  std::int16_t p = narrowToInt16(stringSearch(1, name, FOLDER_MARK));
  beginStatement(rt, 158);
  StringValue folder = stringLeft(name, roundToArgument(ar.sub(ar.of(p), ar.of(1)), rt.arith));

  beginStatement(rt, 159);
  table.count = roundToInt16(ar.add(ar.of(table.count), ar.of(1)), rt.arith);

  beginStatement(rt, 160);
  StringValue url = concatenate(concatenate(concatenate(tileServerBase, folder), "/"), name);
  assignString(elementAt(table.urls, {table.count}), url);

  beginStatement(rt, 162);
  double south = degreesOf(rt, y);
  beginStatement(rt, 163);
  double west = degreesOf(rt, x);
  beginStatement(rt, 164);
  elementAt(table.edges, {table.count, WEST_EDGE}) = west;
  beginStatement(rt, 165);
  elementAt(table.edges, {table.count, SOUTH_EDGE}) = south;
}

}  // namespace

StringValue makeTileName(Runtime& rt, ArcSeconds longitude, ArcSeconds latitude) {
  beginStatement(rt, 146);
  StringValue text = concatenate(
      concatenate(concatenate(concatenate(longToText(longitude), "00-"), longToText(latitude)), "00-"),
      "img.png");

  // Every blank goes: the sign positions of positive counts.
  beginStatement(rt, 147);
  StringValue name;
  beginStatement(rt, 148);
  StringValue character;
  beginStatement(rt, 149);
  std::int16_t length = narrowToInt16(stringLength(text));
  beginStatement(rt, 150);
  std::int16_t i = 1;
  while (i <= length) {
    beginStatement(rt, 151);
    character = stringMid(text, i, 1);
    beginStatement(rt, 152);
    if (compareStrings(character, BLANK) != Comparison::Equal) {
      beginStatement(rt, 152);
      name = concatenate(name, character);
    }
    beginStatement(rt, 153);
    stepInt16(i, 1);
  }
  beginStatement(rt, 154);
  text = name;
  return text;
}

void enumerateTiles(Runtime& rt, const TileWindow& window, const StringValue& tileServerBase,
                    TileTable& table) {
  beginStatement(rt, 142);
  ArcSeconds x = window.west;
  for (;;) {
    beginStatement(rt, 143);
    if (!(x <= window.east)) break;
    beginStatement(rt, 144);
    ArcSeconds y = window.south;
    for (;;) {
      beginStatement(rt, 145);
      if (!(y <= window.north)) break;
      addTile(rt, x, y, tileServerBase, table);
      beginStatement(rt, 167);
      y = advance(rt, y);
      beginStatement(rt, 168);
    }
    beginStatement(rt, 169);
    x = advance(rt, x);
    beginStatement(rt, 170);
  }
}

}  // namespace tilekml
