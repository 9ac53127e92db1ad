// The line numbers of the program's statements: the number each statement
// records before it runs, which an error report and the error log show.
// They are part of the tool's fixed output, so this table is the one place
// they are written; the program and its tests both name them from here.
//
// A run of statements that the program executes from more than one place
// (the reading of degrees, minutes and seconds, the split of a corner, the
// snap of its seconds) has the line of its first statement here and the
// places of its statements as offsets from it.
#pragma once

#include <cstdint>

namespace tilekml::lines {

// The statement `offset` places after the first of its run.
constexpr std::uint16_t after(std::uint16_t first, std::uint16_t offset) {
  return static_cast<std::uint16_t>(first + offset);
}

// Setting up.
inline constexpr std::uint16_t DECLARE_TILE_URLS = 3;
inline constexpr std::uint16_t DECLARE_TILE_EDGES = 4;
inline constexpr std::uint16_t CLEAR_TILE_COUNTS = 6;  // two statements on one line
inline constexpr std::uint16_t SET_TILE_SIZE = 7;
inline constexpr std::uint16_t SET_TILE_SERVER = 8;

// The banner: six statements on lines of their own, one after the other.
inline constexpr std::uint16_t FIRST_BANNER_LINE = 11;

// The three questions.
inline constexpr std::uint16_t ASK_LATITUDE = 18;
inline constexpr std::uint16_t ASK_LONGITUDE = 19;
inline constexpr std::uint16_t ASK_FILE_NAME = 21;

// The centre point.
inline constexpr std::uint16_t CHOOSE_CENTRE_FORM = 24;
inline constexpr std::uint16_t READ_LATITUDE_DMS = 25;
inline constexpr std::uint16_t READ_LONGITUDE_DMS = 33;
inline constexpr std::uint16_t READ_LATITUDE_DECIMAL = 42;
inline constexpr std::uint16_t READ_LONGITUDE_DECIMAL = 46;

// The seven statements of reading degrees, minutes and seconds, after the
// first of them.
inline constexpr std::uint16_t DMS_FIND_FIRST_MARK = 0;
inline constexpr std::uint16_t DMS_READ_DEGREES = 1;
inline constexpr std::uint16_t DMS_FIND_SECOND_MARK = 2;
inline constexpr std::uint16_t DMS_READ_MINUTES = 3;
inline constexpr std::uint16_t DMS_TAKE_LENGTH = 4;
inline constexpr std::uint16_t DMS_READ_SECONDS = 5;
inline constexpr std::uint16_t DMS_JOIN_DEGREES = 6;

// The four corners of the window: each its value, then its split.
inline constexpr std::uint16_t SOUTH_CORNER = 60;
inline constexpr std::uint16_t SPLIT_SOUTH_CORNER = 61;
inline constexpr std::uint16_t WEST_CORNER = 64;
inline constexpr std::uint16_t SPLIT_WEST_CORNER = 65;
inline constexpr std::uint16_t NORTH_CORNER = 69;
inline constexpr std::uint16_t SPLIT_NORTH_CORNER = 70;
inline constexpr std::uint16_t EAST_CORNER = 73;
inline constexpr std::uint16_t SPLIT_EAST_CORNER = 74;

// The three statements of a corner's split, after the first of them.
inline constexpr std::uint16_t SPLIT_DEGREES = 0;
inline constexpr std::uint16_t SPLIT_MINUTES = 1;
inline constexpr std::uint16_t SPLIT_SECONDS = 2;

// The snaps of the corners' seconds to the grid, and the counts of seconds
// of arc each snapped corner gives.
inline constexpr std::uint16_t SNAP_SOUTH_SECONDS = 80;
inline constexpr std::uint16_t SNAP_WEST_SECONDS = 93;
inline constexpr std::uint16_t COUNT_SOUTH_SECONDS = 107;
inline constexpr std::uint16_t COUNT_WEST_SECONDS = 108;
inline constexpr std::uint16_t SNAP_NORTH_SECONDS = 112;
inline constexpr std::uint16_t SNAP_EAST_SECONDS = 125;
inline constexpr std::uint16_t COUNT_NORTH_SECONDS = 139;
inline constexpr std::uint16_t COUNT_EAST_SECONDS = 140;

// The window refused when its tiles leave the globe.
inline constexpr std::uint16_t CHECK_WINDOW_ON_GLOBE = 141;

// A snap is a chain of tests, three statements a branch (the test, the
// store, the jump), and a closing statement after the chain: the first true
// test stores its value and leaves the chain.
inline constexpr std::uint16_t SNAP_BRANCH_STATEMENTS = 3;
inline constexpr std::uint16_t SNAP_STORE = 1;  // after its branch's test
inline constexpr std::uint16_t SNAP_END = 12;   // after the first test

// The walk over the window, longitude outside, latitude inside.
inline constexpr std::uint16_t START_LONGITUDE = 142;
inline constexpr std::uint16_t TEST_LONGITUDE = 143;
inline constexpr std::uint16_t START_LATITUDE = 144;
inline constexpr std::uint16_t TEST_LATITUDE = 145;

// The tile name made from the two counts, without blanks.
inline constexpr std::uint16_t NAME_TEXT = 146;
inline constexpr std::uint16_t NAME_CLEAR = 147;
inline constexpr std::uint16_t NAME_CLEAR_CHARACTER = 148;
inline constexpr std::uint16_t NAME_TAKE_LENGTH = 149;
inline constexpr std::uint16_t NAME_FIRST_INDEX = 150;
inline constexpr std::uint16_t NAME_TAKE_CHARACTER = 151;
inline constexpr std::uint16_t NAME_KEEP_CHARACTER = 152;  // the test and the append
inline constexpr std::uint16_t NAME_NEXT_INDEX = 153;
inline constexpr std::uint16_t NAME_RESULT = 154;

// One tile: listed on the console and stored in the table.
inline constexpr std::uint16_t LIST_TILE_NUMBER = 155;
inline constexpr std::uint16_t LIST_TILE_NAME = 156;
inline constexpr std::uint16_t FIND_FOLDER_MARK = 157;
inline constexpr std::uint16_t TAKE_FOLDER = 158;
inline constexpr std::uint16_t COUNT_TILE = 159;
inline constexpr std::uint16_t STORE_TILE_URL = 160;
inline constexpr std::uint16_t TILE_SOUTH_DEGREES = 162;
inline constexpr std::uint16_t TILE_WEST_DEGREES = 163;
inline constexpr std::uint16_t STORE_WEST_EDGE = 164;
inline constexpr std::uint16_t STORE_SOUTH_EDGE = 165;
inline constexpr std::uint16_t NEXT_LATITUDE = 167;
inline constexpr std::uint16_t END_LATITUDE_LOOP = 168;
inline constexpr std::uint16_t NEXT_LONGITUDE = 169;
inline constexpr std::uint16_t END_LONGITUDE_LOOP = 170;
inline constexpr std::uint16_t TAKE_TILE_TOTAL = 172;
inline constexpr std::uint16_t END_TILE_LIST = 173;

// The document in the work file, its head first.
inline constexpr std::uint16_t OPEN_WATCH_FILE = 177;
inline constexpr std::uint16_t WRITE_XML_VERSION = 178;
inline constexpr std::uint16_t WRITE_XML_ENCODING = 179;
inline constexpr std::uint16_t WRITE_KML_NAMESPACE = 180;
inline constexpr std::uint16_t WRITE_GX_NAMESPACE = 181;
inline constexpr std::uint16_t WRITE_KML_PREFIX_NAMESPACE = 182;
inline constexpr std::uint16_t WRITE_ATOM_NAMESPACE = 183;
inline constexpr std::uint16_t WRITE_FOLDER_OPEN = 184;
inline constexpr std::uint16_t WRITE_FOLDER_NAME = 185;
inline constexpr std::uint16_t FIRST_OVERLAY = 187;

// One ground overlay.
inline constexpr std::uint16_t TAKE_TILE_URL = 188;
inline constexpr std::uint16_t FIND_NAME_MARK = 189;
inline constexpr std::uint16_t TAKE_URL_LENGTH = 190;
inline constexpr std::uint16_t TAKE_OVERLAY_NAME = 191;
inline constexpr std::uint16_t TAKE_WEST_EDGE = 192;
inline constexpr std::uint16_t TAKE_SOUTH_EDGE = 193;
inline constexpr std::uint16_t WRITE_OVERLAY_OPEN = 196;
inline constexpr std::uint16_t WRITE_OVERLAY_NAME = 197;
inline constexpr std::uint16_t WRITE_ICON_OPEN = 198;
inline constexpr std::uint16_t WRITE_ICON_HREF = 199;
inline constexpr std::uint16_t WRITE_ICON_CLOSE = 200;
inline constexpr std::uint16_t WRITE_BOX_OPEN = 201;
inline constexpr std::uint16_t WRITE_NORTH_OPEN = 202;
inline constexpr std::uint16_t WRITE_NORTH = 203;
inline constexpr std::uint16_t WRITE_NORTH_CLOSE = 204;
inline constexpr std::uint16_t WRITE_SOUTH_OPEN = 205;
inline constexpr std::uint16_t TAKE_SOUTH = 206;
inline constexpr std::uint16_t WRITE_SOUTH = 207;
inline constexpr std::uint16_t WRITE_SOUTH_CLOSE = 208;
inline constexpr std::uint16_t WRITE_EAST_OPEN = 209;
inline constexpr std::uint16_t TAKE_EAST = 210;
inline constexpr std::uint16_t WRITE_EAST = 211;
inline constexpr std::uint16_t WRITE_EAST_CLOSE = 212;
inline constexpr std::uint16_t WRITE_WEST_OPEN = 213;
inline constexpr std::uint16_t WRITE_WEST = 214;
inline constexpr std::uint16_t WRITE_WEST_CLOSE = 215;
inline constexpr std::uint16_t WRITE_BOX_CLOSE = 216;
inline constexpr std::uint16_t WRITE_OVERLAY_CLOSE = 217;
inline constexpr std::uint16_t NEXT_OVERLAY = 218;

// The document's tail.
inline constexpr std::uint16_t WRITE_FOLDER_CLOSE = 219;
inline constexpr std::uint16_t WRITE_KML_CLOSE = 220;
inline constexpr std::uint16_t CLOSE_WATCH_FILE = 221;

// The final file: the work file copied byte by byte, then deleted.
inline constexpr std::uint16_t MAKE_COPY_BUFFER = 224;
inline constexpr std::uint16_t OPEN_WATCH_FOR_COPY = 225;
inline constexpr std::uint16_t TAKE_WATCH_LENGTH = 226;
inline constexpr std::uint16_t OPEN_OUTPUT_FILE = 227;
inline constexpr std::uint16_t TAKE_LAST_OFFSET = 228;
inline constexpr std::uint16_t COPY_SEEK = 229;
inline constexpr std::uint16_t COPY_GET_BYTE = 230;
inline constexpr std::uint16_t COPY_PUT_BYTE = 231;
inline constexpr std::uint16_t COPY_NEXT_OFFSET = 232;
inline constexpr std::uint16_t CLOSE_COPY_FILES = 233;
inline constexpr std::uint16_t DELETE_WATCH_FILE = 234;
inline constexpr std::uint16_t END_PROGRAM = 238;

// The live layers, in place of the classic tiles once the window is known:
// the plan, one console line per layer and level, the document put in
// place, the line naming it; the run then ends at END_PROGRAM.
inline constexpr std::uint16_t PLAN_LIVE_LAYERS = 240;
inline constexpr std::uint16_t LIST_LIVE_LEVEL = 241;
inline constexpr std::uint16_t WRITE_LIVE_DOCUMENT = 242;
inline constexpr std::uint16_t NAME_LIVE_FILE = 243;
inline constexpr std::uint16_t FETCH_LIVE_TILES = 244;

}  // namespace tilekml::lines
