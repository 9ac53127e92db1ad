#include "overlay/final_output.h"

#include "files/file_channels.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "overlay/kml_document.h"
#include "overlay/output_naming.h"
#include "overlay/statement_lines.h"
#include "run/run_frame.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

constexpr std::uint16_t WORK_CHANNEL = 1;
constexpr std::uint16_t OUTPUT_CHANNEL = 2;
constexpr std::uint16_t MODE_BINARY_READ = 8;
constexpr std::uint16_t MODE_BINARY_NEW = 9;
constexpr std::uint16_t SHARE_OTHERS_READ_WRITE = 3;
constexpr std::int32_t FROM_START = 0;
// The byte count 0 moves as many bytes as the string holds.
constexpr std::uint32_t STRING_LENGTH = 0;

}  // namespace

void finaliseOutput(Runtime& rt, const StringValue& fileName) {
  Arithmetic ar(rt.arith);

  // A one-byte buffer: each read and each write moves exactly one byte.
  beginStatement(rt, lines::MAKE_COPY_BUFFER);
  StringValue buffer;
  assignString(buffer, " ");

  beginStatement(rt, lines::OPEN_WATCH_FOR_COPY);
  openChannel(rt.channels, WORK_FILE_NAME, MODE_BINARY_READ, SHARE_OTHERS_READ_WRITE, WORK_CHANNEL);
  beginStatement(rt, lines::TAKE_WATCH_LENGTH);
  std::int32_t size = fileLength(rt.channels, WORK_CHANNEL);
  beginStatement(rt, lines::OPEN_OUTPUT_FILE);
  openChannel(rt.channels, outputFileNameOf(rt, fileName, layers::KML_FILE), MODE_BINARY_NEW, SHARE_OTHERS_READ_WRITE,
              OUTPUT_CHANNEL);

  // Offsets 0 to size - 2: every byte but the final end-of-file byte.
  beginStatement(rt, lines::TAKE_LAST_OFFSET);
  std::int32_t last = roundToInt32(ar.sub(ar.of(size), ar.of(2)), rt.arith);
  std::int32_t offset = 0;
  while (offset <= last) {
    beginStatement(rt, lines::COPY_SEEK);
    seekChannel(rt.channels, WORK_CHANNEL, static_cast<std::uint32_t>(offset), FROM_START);
    beginStatement(rt, lines::COPY_GET_BYTE);
    getBytes(rt.channels, WORK_CHANNEL, STRING_LENGTH, buffer);
    beginStatement(rt, lines::COPY_PUT_BYTE);
    putBytes(rt.channels, OUTPUT_CHANNEL, STRING_LENGTH, buffer);
    beginStatement(rt, lines::COPY_NEXT_OFFSET);
    stepInt32(offset, 1);
  }

  beginStatement(rt, lines::CLOSE_COPY_FILES);
  closeChannels(rt.channels, {});
  beginStatement(rt, lines::DELETE_WATCH_FILE);
  killFile(rt.channels, WORK_FILE_NAME);
}

}  // namespace tilekml
