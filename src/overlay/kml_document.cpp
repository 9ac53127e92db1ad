#include "overlay/kml_document.h"

#include <algorithm>

#include "run/run_frame.h"
#include "files/file_channels.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

constexpr std::uint16_t KML_CHANNEL = 2;
constexpr std::uint16_t MODE_SEQUENTIAL_NEW = 2;
constexpr std::uint16_t SHARE_OTHERS_READ = 1;

const StringValue NAME_MARK = "new/";

// One print statement on the document's channel: one item, its separator.
void writePiece(Runtime& rt, std::uint16_t line, const StringValue& piece,
                Separator separator = Separator::NewLine) {
  beginStatement(rt, line);
  selectPrintChannel(rt.channels, KML_CHANNEL);
  printItem(rt.channels, piece, separator);
}

// A coordinate element's number, a double variable's item inside the
// current statement; the closing tag follows on the next statement.
void writeCoordinate(Runtime& rt, double value) {
  selectPrintChannel(rt.channels, KML_CHANNEL);
  printNumberItem(rt.channels, value, Separator::Adjoin, kmlNumber);
}

// value + TILE_SIZE_DEG, evaluated in extended.
Extended plusTile(Runtime& rt, double value) {
  Arithmetic ar(rt.arith);
  return ar.add(ar.of(value), ar.of(TILE_SIZE_DEG));
}

void writeHead(Runtime& rt) {
  const StringValue q = charsFromCodes({34});
  auto quoted = [&](const StringValue& text) { return concatenate(concatenate(q, text), q); };
  writePiece(rt, 178, concatenate("<?xml version=", quoted("1.0")), Separator::Adjoin);
  writePiece(rt, 179, concatenate(concatenate(" encoding=", quoted("UTF-8")), "?>"));
  writePiece(rt, 180, concatenate("<kml xmlns=", quoted(KML_NAMESPACE)), Separator::Adjoin);
  writePiece(rt, 181, concatenate(" xmlns:gx=", quoted(GX_NAMESPACE)), Separator::Adjoin);
  writePiece(rt, 182, concatenate(" xmlns:kml=", quoted(KML_NAMESPACE)), Separator::Adjoin);
  writePiece(rt, 183, concatenate(concatenate(" xmlns:atom=", quoted(ATOM_NAMESPACE)), ">"));
  writePiece(rt, 184, "<Folder>");
  writePiece(rt, 185, "<name>DENSHIKOKUDO-15</name>");
}

void writeOverlay(Runtime& rt, TileTable& table, std::int16_t i) {
  beginStatement(rt, 188);
  StringValue url;
  assignString(url, elementAt(table.urls, {i}));
  StringValue name = overlayName(rt, url);

  beginStatement(rt, 192);
  double west = elementAt(table.edges, {i, WEST_EDGE});
  beginStatement(rt, 193);
  double south = elementAt(table.edges, {i, SOUTH_EDGE});

  writePiece(rt, 196, "<GroundOverlay>");
  writePiece(rt, 197, concatenate(concatenate("\t<name>", name), "</name>"));
  writePiece(rt, 198, "\t<Icon>");
  writePiece(rt, 199, concatenate(concatenate("\t\t<href>", url), "</href>"));
  writePiece(rt, 200, "\t</Icon>");
  writePiece(rt, 201, "\t<LatLonBox>");

  writePiece(rt, 202, "\t\t<north>", Separator::Adjoin);
  // The north edge is an expression's item: rounded to double as it is printed.
  beginStatement(rt, 203);
  selectPrintChannel(rt.channels, KML_CHANNEL);
  printNumberItem(rt.channels, plusTile(rt, south), rt.arith, Separator::Adjoin, kmlNumber);
  writePiece(rt, 204, "</north>");

  writePiece(rt, 205, "\t\t<south>", Separator::Adjoin);
  beginStatement(rt, 206);
  double value = south;
  beginStatement(rt, 207);
  writeCoordinate(rt, value);
  writePiece(rt, 208, "</south>");

  writePiece(rt, 209, "\t\t<east>", Separator::Adjoin);
  beginStatement(rt, 210);
  value = Arithmetic(rt.arith).storeDouble(plusTile(rt, west));
  beginStatement(rt, 211);
  writeCoordinate(rt, value);
  writePiece(rt, 212, "</east>");

  writePiece(rt, 213, "\t\t<west>", Separator::Adjoin);
  beginStatement(rt, 214);
  writeCoordinate(rt, west);
  writePiece(rt, 215, "</west>");

  writePiece(rt, 216, "\t</LatLonBox>");
  writePiece(rt, 217, "</GroundOverlay>");
}

}  // namespace

StringValue overlayName(Runtime& rt, const StringValue& url) {
  Arithmetic ar(rt.arith);
  beginStatement(rt, 189);
  std::int16_t p = narrowToInt16(stringSearch(1, url, NAME_MARK));
  beginStatement(rt, 190);
  std::int16_t length = narrowToInt16(stringLength(url));
  beginStatement(rt, 191);
  Extended tail = ar.sub(ar.sub(ar.of(length), ar.of(p)), ar.of(3));
  return stringRight(url, roundToArgument(tail, rt.arith));
}

std::string kmlNumber(std::string printItemText) {
  std::replace(printItemText.begin(), printItemText.end(), 'D', 'E');
  return printItemText;
}

void writeKmlDocument(Runtime& rt, TileTable& table, std::int16_t tileTotal) {
  beginStatement(rt, 177);
  openChannel(rt.channels, WORK_FILE_NAME, MODE_SEQUENTIAL_NEW, SHARE_OTHERS_READ, KML_CHANNEL);
  writeHead(rt);

  beginStatement(rt, 187);
  std::int16_t i = 1;
  while (i <= tileTotal) {
    writeOverlay(rt, table, i);
    beginStatement(rt, 218);
    stepInt16(i, 1);
  }

  writePiece(rt, 219, "</Folder>");
  writePiece(rt, 220, "</kml>");
  beginStatement(rt, 221);
  closeChannels(rt.channels, {KML_CHANNEL});
}

}  // namespace tilekml
