#include "overlay/kml_document.h"

#include <algorithm>

#include "files/channel_modes.h"
#include "files/file_channels.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

constexpr std::uint16_t KML_CHANNEL = 2;

const StringValue NAME_MARK = "new/";

// One print statement on the document's channel: one item, its separator.
void writePiece(Runtime& rt, std::uint16_t line, const StringValue& piece, Separator separator = Separator::NewLine) {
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
  const StringValue quote = charsFromCodes({34});
  auto quoted = [&](const StringValue& text) { return concatenate(concatenate(quote, text), quote); };
  writePiece(rt, lines::WRITE_XML_VERSION, concatenate("<?xml version=", quoted("1.0")), Separator::Adjoin);
  writePiece(rt, lines::WRITE_XML_ENCODING, concatenate(concatenate(" encoding=", quoted("UTF-8")), "?>"));
  writePiece(rt, lines::WRITE_KML_NAMESPACE, concatenate("<kml xmlns=", quoted(KML_NAMESPACE)), Separator::Adjoin);
  writePiece(rt, lines::WRITE_GX_NAMESPACE, concatenate(" xmlns:gx=", quoted(GX_NAMESPACE)), Separator::Adjoin);
  writePiece(rt, lines::WRITE_KML_PREFIX_NAMESPACE, concatenate(" xmlns:kml=", quoted(KML_NAMESPACE)),
             Separator::Adjoin);
  writePiece(rt, lines::WRITE_ATOM_NAMESPACE, concatenate(concatenate(" xmlns:atom=", quoted(ATOM_NAMESPACE)), ">"));
  writePiece(rt, lines::WRITE_FOLDER_OPEN, "<Folder>");
  writePiece(rt, lines::WRITE_FOLDER_NAME, "<name>DENSHIKOKUDO-15</name>");
}

void writeOverlay(Runtime& rt, TileTable& table, std::int16_t i) {
  beginStatement(rt, lines::TAKE_TILE_URL);
  StringValue url;
  assignString(url, elementAt(table.urls, {i}));
  StringValue name = overlayName(rt, url);

  beginStatement(rt, lines::TAKE_WEST_EDGE);
  double west = elementAt(table.edges, {i, WEST_EDGE});
  beginStatement(rt, lines::TAKE_SOUTH_EDGE);
  double south = elementAt(table.edges, {i, SOUTH_EDGE});

  writePiece(rt, lines::WRITE_OVERLAY_OPEN, "<GroundOverlay>");
  writePiece(rt, lines::WRITE_OVERLAY_NAME, concatenate(concatenate("\t<name>", name), "</name>"));
  writePiece(rt, lines::WRITE_ICON_OPEN, "\t<Icon>");
  writePiece(rt, lines::WRITE_ICON_HREF, concatenate(concatenate("\t\t<href>", url), "</href>"));
  writePiece(rt, lines::WRITE_ICON_CLOSE, "\t</Icon>");
  writePiece(rt, lines::WRITE_BOX_OPEN, "\t<LatLonBox>");

  writePiece(rt, lines::WRITE_NORTH_OPEN, "\t\t<north>", Separator::Adjoin);
  // The north edge is an expression's item: rounded to double as it is printed.
  beginStatement(rt, lines::WRITE_NORTH);
  selectPrintChannel(rt.channels, KML_CHANNEL);
  printNumberItem(rt.channels, plusTile(rt, south), rt.arith, Separator::Adjoin, kmlNumber);
  writePiece(rt, lines::WRITE_NORTH_CLOSE, "</north>");

  writePiece(rt, lines::WRITE_SOUTH_OPEN, "\t\t<south>", Separator::Adjoin);
  beginStatement(rt, lines::TAKE_SOUTH);
  double value = south;
  beginStatement(rt, lines::WRITE_SOUTH);
  writeCoordinate(rt, value);
  writePiece(rt, lines::WRITE_SOUTH_CLOSE, "</south>");

  writePiece(rt, lines::WRITE_EAST_OPEN, "\t\t<east>", Separator::Adjoin);
  beginStatement(rt, lines::TAKE_EAST);
  value = Arithmetic(rt.arith).storeDouble(plusTile(rt, west));
  beginStatement(rt, lines::WRITE_EAST);
  writeCoordinate(rt, value);
  writePiece(rt, lines::WRITE_EAST_CLOSE, "</east>");

  writePiece(rt, lines::WRITE_WEST_OPEN, "\t\t<west>", Separator::Adjoin);
  beginStatement(rt, lines::WRITE_WEST);
  writeCoordinate(rt, west);
  writePiece(rt, lines::WRITE_WEST_CLOSE, "</west>");

  writePiece(rt, lines::WRITE_BOX_CLOSE, "\t</LatLonBox>");
  writePiece(rt, lines::WRITE_OVERLAY_CLOSE, "</GroundOverlay>");
}

}  // namespace

StringValue overlayName(Runtime& rt, const StringValue& url) {
  Arithmetic ar(rt.arith);
  beginStatement(rt, lines::FIND_NAME_MARK);
  std::int16_t nameMark = narrowToInt16(stringSearch(1, url, NAME_MARK));
  beginStatement(rt, lines::TAKE_URL_LENGTH);
  std::int16_t length = narrowToInt16(stringLength(url));
  beginStatement(rt, lines::TAKE_OVERLAY_NAME);
  Extended tail = ar.sub(ar.sub(ar.of(length), ar.of(nameMark)), ar.of(3));
  return stringRight(url, roundToArgument(tail, rt.arith));
}

std::string kmlNumber(std::string printItemText) {
  std::replace(printItemText.begin(), printItemText.end(), 'D', 'E');
  return printItemText;
}

void writeKmlDocument(Runtime& rt, TileTable& table, std::int16_t tileTotal) {
  beginStatement(rt, lines::OPEN_WATCH_FILE);
  openChannel(rt.channels, WORK_FILE_NAME, MODE_SEQUENTIAL_NEW, SHARE_READ, KML_CHANNEL);
  writeHead(rt);

  beginStatement(rt, lines::FIRST_OVERLAY);
  std::int16_t i = 1;
  while (i <= tileTotal) {
    writeOverlay(rt, table, i);
    beginStatement(rt, lines::NEXT_OVERLAY);
    stepInt16(i, 1);
  }

  writePiece(rt, lines::WRITE_FOLDER_CLOSE, "</Folder>");
  writePiece(rt, lines::WRITE_KML_CLOSE, "</kml>");
  beginStatement(rt, lines::CLOSE_WATCH_FILE);
  closeChannels(rt.channels, {KML_CHANNEL});
}

}  // namespace tilekml
