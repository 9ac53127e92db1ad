// Byte access to binary files: length, position, reads and writes. The
// position lives in the control block, so setting it costs no system call;
// every write is one positioned call at it, and reads are served from the
// channel's read buffer.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "errors/error_signal.h"
#include "files/file_channels.h"

namespace tilekml {
namespace {

constexpr std::int32_t ORIGIN_START = 0;
constexpr std::int32_t ORIGIN_CURRENT = 1;
constexpr std::int32_t ORIGIN_END = 2;

// The sites of the checks every byte operation starts with. A device or a
// missing control block cannot occur on an open channel here (devices are
// never opened, and an open slot always holds its block), so those checks
// have no site of their own.
struct ChannelSites {
  LocationCode range;
  LocationCode notOpen;
};

Dcb& checkedDcb(const ChannelTable& table, std::uint16_t channel, ChannelSites sites) {
  if (!isChannelNumber(channel)) signalError(ERR_BAD_CHANNEL, sites.range);
  Dcb* dcb = table.dcbs[channel].get();
  if (dcb == nullptr) signalError(ERR_NOT_OPEN, sites.notOpen);
  return *dcb;
}

bool isReadable(FileKind kind) { return kind == FileKind::BinaryRead || kind == FileKind::BinaryReadWrite; }

bool isWritable(FileKind kind) { return kind == FileKind::BinaryWrite || kind == FileKind::BinaryReadWrite; }

bool isBinary(FileKind kind) { return kind == FileKind::BinaryRead || isWritable(kind); }

// A read that would end past the size is code 54 and reads nothing.
void checkReadFits(const Dcb& dcb, std::size_t count, LocationCode site) {
  if (std::uint64_t{dcb.position} + count > dcb.size) signalError(ERR_READ_PAST_END, site);
}

// The bytes at the channel's position from its read buffer, filled with as
// much of the file from there as it holds when the bytes are not in it. A
// fill that fails or comes back short leaves the verdict to a read of
// exactly the bytes asked for, so a fault past them is never reported.
int readThroughBuffer(Dcb& dcb, char* target, std::size_t count, std::size_t& got) {
  std::uint64_t start = dcb.position;
  std::uint64_t end = start + count;
  if (start >= dcb.readStart && end <= std::uint64_t{dcb.readStart} + dcb.readHeld) {
    std::memcpy(target, dcb.readBuffer.get() + (start - dcb.readStart), count);
    got = count;
    return 0;
  }
  if (!dcb.readBuffer || count > READ_BUFFER_SIZE) return readFileAt(dcb.handle, target, count, start, got);
  dcb.readHeld = 0;
  std::size_t fill = std::min<std::uint64_t>(READ_BUFFER_SIZE, std::max<std::uint64_t>(count, dcb.size - start));
  std::size_t filled = 0;
  char* buffer = reinterpret_cast<char*>(dcb.readBuffer.get());
  if (readFileAt(dcb.handle, buffer, fill, start, filled) != 0 || filled < count) {
    return readFileAt(dcb.handle, target, count, start, got);
  }
  dcb.readStart = dcb.position;
  dcb.readHeld = static_cast<std::uint32_t>(filled);
  std::memcpy(target, buffer, count);
  got = count;
  return 0;
}

// Reads `count` bytes at the position into `target`.
void readAtPosition(const ChannelTable& table, Dcb& dcb, char* target, std::size_t count, LocationCode site) {
  std::size_t got = 0;
  if (int error = readThroughBuffer(dcb, target, count, got)) signalError(systemErrorCode(table, error), site);
  // The file shrank under the channel: the bytes are not there to read.
  if (got != count) signalError(ERR_READ_PAST_END, site);
  dcb.position = static_cast<std::uint32_t>(dcb.position + count);
}

void writeAtPosition(ChannelTable& table, Dcb& dcb, const char* source, std::size_t count, LocationCode site) {
  std::uint64_t end = std::uint64_t{dcb.position} + count;
  // Past 4 GiB the 32-bit position would wrap onto the start of the file.
  if (end > std::numeric_limits<std::uint32_t>::max()) {
    signalError(systemErrorCode(table, EFBIG), site);
  }
  forgetReadBytes(table, dcb);
  if (int error = writeFileAt(dcb.handle, source, count, dcb.position, dcb.size)) {
    signalError(systemErrorCode(table, error), site);
  }
  dcb.position = static_cast<std::uint32_t>(end);
  dcb.size = std::max(dcb.size, dcb.position);
}

}  // namespace

std::int32_t fileLength(ChannelTable& table, std::uint16_t channel) {
  const Dcb& dcb = checkedDcb(table, channel, {LOC_LENGTH_CHANNEL_RANGE, LOC_LENGTH_NOT_OPEN});
  // Random files count whole records.
  std::uint32_t length = dcb.kind == FileKind::Random ? dcb.size / dcb.recordLength : dcb.size;
  return static_cast<std::int32_t>(length);
}

void seekChannel(ChannelTable& table, std::uint16_t channel, std::uint32_t offset, std::int32_t origin) {
  Dcb& dcb = checkedDcb(table, channel, {LOC_SEEK_CHANNEL_RANGE, LOC_SEEK_NOT_OPEN});
  if (!isBinary(dcb.kind)) signalError(ERR_BAD_MODE, LOC_SEEK_KIND);
  std::uint32_t target = offset;  // unsigned sums wrap around
  switch (origin) {
    case ORIGIN_START:
      break;
    case ORIGIN_CURRENT:
      target += dcb.position;
      break;
    case ORIGIN_END:
      target += dcb.size;
      break;
    default:
      signalError(ERR_INVALID_ARGUMENT, LOC_SEEK_ORIGIN);
  }
  // The end of the file itself is a valid position; beyond it is not.
  if (target > dcb.size) signalError(ERR_ACCESS_DENIED, LOC_SEEK_BEYOND_END);
  dcb.position = target;
}

void getBytes(ChannelTable& table, std::uint16_t channel, std::uint32_t count, StringValue& variable) {
  Dcb& dcb = checkedDcb(table, channel, {LOC_GET_CHANNEL_RANGE, LOC_GET_NOT_OPEN});
  if (!isReadable(dcb.kind)) signalError(ERR_BAD_MODE, LOC_GET_KIND);
  if (count != 0) {
    // A counted read fills the variable's own storage, which must be there.
    if (count > variable.size()) signalError(ERR_TYPE_MISMATCH, LOC_GET_COUNTED);
    checkReadFits(dcb, count, LOC_GET_COUNTED);
    readAtPosition(table, dcb, variable.data(), count, LOC_GET_COUNTED);
    return;
  }
  std::size_t length = variable.size();
  if (length == 0) return;
  checkReadFits(dcb, length, LOC_GET_STRING);
  StringValue bytes;
  allocateOrSignal([&] { bytes.resize(length); }, LOC_GET_STRING);
  readAtPosition(table, dcb, bytes.data(), length, LOC_GET_STRING);
  variable = std::move(bytes);
}

void putBytes(ChannelTable& table, std::uint16_t channel, std::uint32_t count, const StringValue& variable) {
  Dcb& dcb = checkedDcb(table, channel, {LOC_PUT_CHANNEL_RANGE, LOC_PUT_NOT_OPEN});
  if (!isWritable(dcb.kind)) signalError(ERR_BAD_MODE, LOC_PUT_KIND);
  if (count != 0) {
    // A counted write takes the variable's own storage, which must be there.
    if (count > variable.size()) signalError(ERR_TYPE_MISMATCH, LOC_PUT_COUNTED);
    writeAtPosition(table, dcb, variable.data(), count, LOC_PUT_COUNTED);
    return;
  }
  writeAtPosition(table, dcb, variable.data(), variable.size(), LOC_PUT_STRING);
}

}  // namespace tilekml
