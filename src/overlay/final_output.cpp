#include "overlay/final_output.h"

#include "errors/error_signal.h"
#include "files/channel_buffer.h"
#include "files/channel_modes.h"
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
// A block of a channel buffer's size is read with one call and written
// with one.
constexpr std::size_t COPY_BLOCK_SIZE = CHANNEL_BUFFER_SIZE;

}  // namespace

void finaliseOutput(Runtime& rt, const StringValue& fileName) {
  Arithmetic ar(rt.arith);

  // Each read and each write moves as many bytes as the buffer holds.
  beginStatement(rt, lines::MAKE_COPY_BUFFER);
  StringValue buffer = allocateOrSignal([] { return StringValue(COPY_BLOCK_SIZE, ' '); }, LOC_STRING_COPY_MEMORY);

  beginStatement(rt, lines::OPEN_WATCH_FOR_COPY);
  openChannel(rt.channels, WORK_FILE_NAME, MODE_BINARY_READ, SHARE_READ_WRITE, WORK_CHANNEL);
  beginStatement(rt, lines::TAKE_WATCH_LENGTH);
  std::int32_t size = fileLength(rt.channels, WORK_CHANNEL);
  beginStatement(rt, lines::OPEN_OUTPUT_FILE);
  openChannel(rt.channels, layers::outputFileName(fileName, layers::KML_FILE), MODE_BINARY_NEW, SHARE_READ_WRITE,
              OUTPUT_CHANNEL);

  // Offsets 0 to size - 2: every byte but the final end-of-file byte.
  beginStatement(rt, lines::TAKE_LAST_OFFSET);
  std::int32_t last = roundToInt32(ar.sub(ar.of(size), ar.of(2)), rt.arith);
  std::int32_t offset = 0;
  while (offset <= last) {
    beginStatement(rt, lines::COPY_SEEK);
    seekChannel(rt.channels, WORK_CHANNEL, static_cast<std::uint32_t>(offset), SEEK_FROM_START);
    beginStatement(rt, lines::COPY_GET_BYTE);
    // The last block is what is left.
    auto left = static_cast<std::size_t>(std::int64_t{last} - offset + 1);
    if (left < buffer.size()) buffer.resize(left);
    getBytes(rt.channels, WORK_CHANNEL, WHOLE_STRING, buffer);
    beginStatement(rt, lines::COPY_PUT_BYTE);
    putBytes(rt.channels, OUTPUT_CHANNEL, WHOLE_STRING, buffer);
    beginStatement(rt, lines::COPY_NEXT_OFFSET);
    stepInt32(offset, static_cast<std::int32_t>(buffer.size()));
  }

  beginStatement(rt, lines::CLOSE_COPY_FILES);
  closeChannels(rt.channels, {});
  beginStatement(rt, lines::DELETE_WATCH_FILE);
  killFile(rt.channels, WORK_FILE_NAME);
}

}  // namespace tilekml
