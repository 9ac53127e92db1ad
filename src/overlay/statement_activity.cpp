#include "overlay/statement_activity.h"

#include "overlay/kml_document.h"
#include "overlay/statement_lines.h"

namespace tilekml {
namespace {

bool within(std::uint16_t line, std::uint16_t first, std::uint16_t last) { return line >= first && line <= last; }

}  // namespace

std::string statementActivity(std::uint16_t line, std::string_view outputName) {
  using namespace lines;
  const std::string work(WORK_FILE_NAME);
  const std::string output(outputName);
  if (within(line, READ_LATITUDE_DMS, after(READ_LATITUDE_DMS, DMS_JOIN_DEGREES)) || line == READ_LATITUDE_DECIMAL) {
    return "while reading the latitude";
  }
  if (within(line, READ_LONGITUDE_DMS, after(READ_LONGITUDE_DMS, DMS_JOIN_DEGREES)) || line == READ_LONGITUDE_DECIMAL) {
    return "while reading the longitude";
  }
  if (within(line, SOUTH_CORNER, COUNT_EAST_SECONDS)) return "while computing the tile window";
  if (line == CHECK_WINDOW_ON_GLOBE) return "(the tile window must lie within -90..90 and -180..180 degrees)";
  if (within(line, START_LONGITUDE, END_LONGITUDE_LOOP)) return "while listing the tiles";
  if (line == OPEN_WATCH_FILE) return "while creating " + work;
  if (within(line, WRITE_XML_VERSION, CLOSE_WATCH_FILE)) return "while writing " + work;
  if (line == OPEN_WATCH_FOR_COPY || line == TAKE_WATCH_LENGTH) return "while opening " + work;
  if (line == OPEN_OUTPUT_FILE) return "while creating " + output;
  if (line == COPY_SEEK || line == COPY_GET_BYTE) return "while reading " + work;
  if (line == COPY_PUT_BYTE) return "while writing " + output;
  if (line == CLOSE_COPY_FILES) return "while closing " + output;
  if (line == DELETE_WATCH_FILE) return "while deleting " + work;
  if (line == PLAN_LIVE_LAYERS) return "while planning the live layers";
  if (line == WRITE_LIVE_DOCUMENT) return "while writing " + output;
  if (line == FETCH_LIVE_TILES) return "while fetching the tiles of " + output;
  return "";
}

}  // namespace tilekml
