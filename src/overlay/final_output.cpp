#include "overlay/final_output.h"

#include "run/run_frame.h"
#include "files/file_channels.h"
#include "numeric/arithmetic.h"
#include "numeric/conversions.h"
#include "overlay/kml_document.h"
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
  beginStatement(rt, 224);
  StringValue buffer;
  assignString(buffer, " ");

  beginStatement(rt, 225);
  openChannel(rt.channels, WORK_FILE_NAME, MODE_BINARY_READ, SHARE_OTHERS_READ_WRITE, WORK_CHANNEL);
  beginStatement(rt, 226);
  std::int32_t size = fileLength(rt.channels, WORK_CHANNEL);
  beginStatement(rt, 227);
  openChannel(rt.channels, concatenate(fileName, ".kml"), MODE_BINARY_NEW, SHARE_OTHERS_READ_WRITE,
              OUTPUT_CHANNEL);

  // Offsets 0 to size - 2: every byte but the final end-of-file byte.
  beginStatement(rt, 228);
  std::int32_t last = roundToInt32(ar.sub(ar.of(size), ar.of(2)), rt.arith);
  std::int32_t k = 0;
  while (k <= last) {
    beginStatement(rt, 229);
    seekChannel(rt.channels, WORK_CHANNEL, static_cast<std::uint32_t>(k), FROM_START);
    beginStatement(rt, 230);
    getBytes(rt.channels, WORK_CHANNEL, STRING_LENGTH, buffer);
    beginStatement(rt, 231);
    putBytes(rt.channels, OUTPUT_CHANNEL, STRING_LENGTH, buffer);
    beginStatement(rt, 232);
    stepInt32(k, 1);
  }

  beginStatement(rt, 233);
  closeChannels(rt.channels, {});
  beginStatement(rt, 234);
  killFile(rt.channels, WORK_FILE_NAME);
  beginStatement(rt, 238);
  endRun(rt, EXIT_AFTER_END);
}

}  // namespace tilekml
