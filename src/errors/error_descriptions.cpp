#include "errors/error_descriptions.h"

namespace tilekml {

std::string_view describeErrorCode(ErrorCode code) {
  switch (code) {
    case ERR_INVALID_ARGUMENT:
      return "an answer or a value is not in the form or range the program takes";
    case ERR_OVERFLOW:
      return "a number is too large for its place";
    case ERR_OUT_OF_MEMORY:
      return "there is not enough memory";
    case ERR_SUBSCRIPT:
      return "there are more tiles than the tile table holds";
    case ERR_DIVISION_BY_ZERO:
      return "a division by zero";
    case ERR_STRING_TOO_LONG:
      return "a text is too long";
    case ERR_INTERNAL:
      return "the system reported an error the tool has no code for";
    case ERR_NOT_SUPPORTED:
      return "the operation is not supported here";
    case ERR_ALREADY_OPEN:
      return "the file is already open";
    case ERR_READ_PAST_END:
      return "a read went past the end of the file";
    case ERR_BAD_FILE_NAME:
      return "the file name is not allowed";
    case ERR_NAME_TOO_LONG:
      return "the file name is too long";
    case ERR_FILE_NOT_FOUND:
      return "the file or its directory does not exist";
    case ERR_FILE_EXISTS:
      return "the file already exists";
    case ERR_TOO_MANY_FILES:
      return "too many files are open";
    case ERR_DISK_FULL:
      return "the disk is full";
    case ERR_BAD_DISK:
      return "the disk cannot be read";
    case ERR_DRIVE_NOT_READY:
      return "the device is not ready";
    case ERR_WRITE_PROTECTED:
      return "the file system is read-only";
    case ERR_ACCESS_DENIED:
      return "access is denied";
    case ERR_STRING_SPACE:
    case ERR_NO_PRINT_MEMORY:
      return "there is not enough memory for a text";
    default:
      return "the run failed";
  }
}

}  // namespace tilekml
