// Location codes of the raising sites: operation number in the high byte,
// site number inside the operation in the low byte. They are stored in the
// error log ("FUNC" and "INFO"), so their values never change.
#pragma once

#include <cstdint>

namespace tilekml {

using LocationCode = std::uint16_t;

// The interruption raised by Ctrl+X in the line editor carries no site.
inline constexpr LocationCode LOC_NONE = 0x0000;

// Checks the program makes of its own, outside every runtime operation. They
// take operation numbers below 0x10, where no runtime operation lies, so a
// record in the log never reads as a runtime site.
inline constexpr LocationCode LOC_WINDOW_OFF_GLOBE = 0x0101;  // a tile of the window beyond +-90 or +-180 degrees

// Array declaration and element access.
inline constexpr LocationCode LOC_ARRAY_REDECLARED = 0x1002;
inline constexpr LocationCode LOC_ARRAY_BOUND = 0x1003;
inline constexpr LocationCode LOC_ARRAY_COUNT = 0xC701;  // element count, or no storage
inline constexpr LocationCode LOC_ARRAY_BYTES_32 = 0xC702;
inline constexpr LocationCode LOC_ARRAY_BYTES_LIMIT = 0xC703;
inline constexpr LocationCode LOC_ELEMENT_LAST_SUBSCRIPT = 0xBF02;
inline constexpr LocationCode LOC_ELEMENT_OTHER_SUBSCRIPT = 0xBF03;

// Reading bytes from a channel.
inline constexpr LocationCode LOC_GET_CHANNEL_RANGE = 0x1801;
inline constexpr LocationCode LOC_GET_NOT_OPEN = 0x1802;
inline constexpr LocationCode LOC_GET_KIND = 0x1803;
inline constexpr LocationCode LOC_GET_DEVICE = 0x1804;
inline constexpr LocationCode LOC_GET_COUNTED = 0x1805;
inline constexpr LocationCode LOC_GET_NOT_STRING = 0x1806;
inline constexpr LocationCode LOC_GET_STRING = 0x1807;
inline constexpr LocationCode LOC_GET_NO_DCB = 0x1808;

// Writing bytes to a channel.
inline constexpr LocationCode LOC_PUT_CHANNEL_RANGE = 0x1901;
inline constexpr LocationCode LOC_PUT_NOT_OPEN = 0x1902;
inline constexpr LocationCode LOC_PUT_KIND = 0x1903;
inline constexpr LocationCode LOC_PUT_DEVICE = 0x1904;
inline constexpr LocationCode LOC_PUT_COUNTED = 0x1905;
inline constexpr LocationCode LOC_PUT_NOT_STRING = 0x1906;
inline constexpr LocationCode LOC_PUT_STRING = 0x1907;
inline constexpr LocationCode LOC_PUT_NO_DCB = 0x1908;

// Setting a channel's byte position.
inline constexpr LocationCode LOC_SEEK_CHANNEL_RANGE = 0x1C01;
inline constexpr LocationCode LOC_SEEK_NOT_OPEN = 0x1C02;
inline constexpr LocationCode LOC_SEEK_DEVICE = 0x1C03;
inline constexpr LocationCode LOC_SEEK_KIND = 0x1C06;
inline constexpr LocationCode LOC_SEEK_ORIGIN = 0x1C07;
inline constexpr LocationCode LOC_SEEK_BEYOND_END = 0x1C08;
inline constexpr LocationCode LOC_SEEK_NO_DCB = 0x1C09;

// Closing channels.
inline constexpr LocationCode LOC_CLOSE_CHANNEL_RANGE = 0x1E01;

// Opening a channel.
inline constexpr LocationCode LOC_OPEN_NAME_TOO_LONG = 0x2001;
inline constexpr LocationCode LOC_OPEN_CHANNEL_RANGE = 0x2002;
inline constexpr LocationCode LOC_OPEN_ALREADY_OPEN = 0x2003;
inline constexpr LocationCode LOC_OPEN_MODE0_SHARING = 0x2004;
inline constexpr LocationCode LOC_OPEN_MODE1_SHARING = 0x2005;
inline constexpr LocationCode LOC_OPEN_OUTPUT_SHARING = 0x2006;
inline constexpr LocationCode LOC_OPEN_MODE_RANGE = 0x2007;
inline constexpr LocationCode LOC_OPEN_FILE = 0x2008;
inline constexpr LocationCode LOC_OPEN_RECORD_MODE = 0x2009;
inline constexpr LocationCode LOC_OPEN_RECORD_LENGTH = 0x200A;

// Length of the file on a channel.
inline constexpr LocationCode LOC_LENGTH_CHANNEL_RANGE = 0x2901;
inline constexpr LocationCode LOC_LENGTH_NOT_OPEN = 0x2902;
inline constexpr LocationCode LOC_LENGTH_DEVICE = 0x2903;
inline constexpr LocationCode LOC_LENGTH_NO_DCB = 0x2904;

// Console input.
inline constexpr LocationCode LOC_PROMPT_NO_CONSOLE = 0x4C01;
inline constexpr LocationCode LOC_PROMPT_NOT_TEXT = 0x4C02;
inline constexpr LocationCode LOC_PROMPT_WINDOW_GONE = 0x4C03;
inline constexpr LocationCode LOC_PROMPT_STATE = 0x4C04;
inline constexpr LocationCode LOC_INPUT_NO_BUFFER = 0x4E01;
inline constexpr LocationCode LOC_INPUT_READ = 0x4E02;

// Print statements: selection and items.
inline constexpr LocationCode LOC_SELECT_NO_CONSOLE = 0x5201;
inline constexpr LocationCode LOC_SELECT_WINDOW_GONE = 0x5202;
inline constexpr LocationCode LOC_SELECT_CHANNEL_RANGE = 0x5301;
inline constexpr LocationCode LOC_SELECT_NOT_OPEN = 0x5302;
inline constexpr LocationCode LOC_PRINT_STRING_MEMORY = 0x5701;
inline constexpr LocationCode LOC_PRINT_STRING_LAYOUT = 0x5702;
inline constexpr LocationCode LOC_PRINT_STRING_WRITE = 0x5703;
inline constexpr LocationCode LOC_PRINT_VARIABLE_LAYOUT = 0x5901;
inline constexpr LocationCode LOC_PRINT_VARIABLE_WRITE = 0x5902;
inline constexpr LocationCode LOC_PRINT_EXPRESSION_RANGE = 0x5A01;
inline constexpr LocationCode LOC_PRINT_EXPRESSION_LAYOUT = 0x5A02;
inline constexpr LocationCode LOC_PRINT_EXPRESSION_WRITE = 0x5A03;

// Deleting a file.
inline constexpr LocationCode LOC_KILL_NAME_TOO_LONG = 0x8601;
inline constexpr LocationCode LOC_KILL_DEVICE = 0x8602;
inline constexpr LocationCode LOC_KILL_MISSING = 0x8603;
inline constexpr LocationCode LOC_KILL_OPEN = 0x8604;
inline constexpr LocationCode LOC_KILL_REFUSED = 0x8605;
inline constexpr LocationCode LOC_KILL_MEMORY = 0x8606;

// String operations.
inline constexpr LocationCode LOC_CHR_CODE = 0x9201;
inline constexpr LocationCode LOC_CHR_MEMORY = 0x9202;
inline constexpr LocationCode LOC_SEARCH_START = 0x9801;
inline constexpr LocationCode LOC_LEFT_LENGTH = 0x9901;
inline constexpr LocationCode LOC_MID_ARGUMENTS = 0x9A01;
inline constexpr LocationCode LOC_RIGHT_LENGTH = 0x9B01;
inline constexpr LocationCode LOC_ASSIGN_CONSTANT = 0xC001;
inline constexpr LocationCode LOC_ASSIGN_EMPTY = 0xC101;
inline constexpr LocationCode LOC_ASSIGN_RESULT = 0xC201;
inline constexpr LocationCode LOC_ASSIGN_VARIABLE = 0xC301;
inline constexpr LocationCode LOC_CONCAT_LENGTH = 0xC401;
inline constexpr LocationCode LOC_STRING_STACK_FULL = 0xC501;
inline constexpr LocationCode LOC_STRING_COPY_MEMORY = 0xC502;
inline constexpr LocationCode LOC_STRING_SPACE = 0xC503;

// Reading a number from text.
inline constexpr LocationCode LOC_TEXT_TO_NUMBER = 0x9F01;

// Arithmetic checks and numeric conversions.
inline constexpr LocationCode LOC_ARITH_INVALID = 0xE001;
inline constexpr LocationCode LOC_ARITH_ZERO_DIVIDE = 0xE002;
inline constexpr LocationCode LOC_ARITH_OVERFLOW = 0xE003;
inline constexpr LocationCode LOC_NARROW_INT16 = 0xE201;
inline constexpr LocationCode LOC_ROUND_ARGUMENT = 0xE401;
inline constexpr LocationCode LOC_STEP_INT16 = 0xE701;
inline constexpr LocationCode LOC_STEP_INT32 = 0xE801;
inline constexpr LocationCode LOC_ROUND_INT16 = 0xF701;
inline constexpr LocationCode LOC_ROUND_INT32 = 0xF801;

// The live output: putting it in place (the platform's error comes with
// it), and a text of the layer table that the console cannot take.
inline constexpr LocationCode LOC_LIVE_OUTPUT = 0xA001;
inline constexpr LocationCode LOC_LIVE_TEXT = 0xA003;

// The run frame: an exception that no operation turned into an error of
// its own; memory that ran out (std::bad_alloc, std::length_error) gives
// code 7, anything else code 27.
inline constexpr LocationCode LOC_RUN_MEMORY = 0xA101;
inline constexpr LocationCode LOC_RUN_EXCEPTION = 0xA102;

}  // namespace tilekml
