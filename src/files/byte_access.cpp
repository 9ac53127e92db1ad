// Byte access to binary files: length, position, reads and writes. The
// position lives in the control block, so setting it costs no system call;
// the bytes move through the channel's buffer.
#include <cstdint>
#include <string>

#include "errors/error_signal.h"
#include "files/channel_io.h"
#include "files/channel_modes.h"
#include "files/file_channels.h"

namespace tilekml {
namespace {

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
    case SEEK_FROM_START:
      break;
    case SEEK_FROM_CURRENT:
      target += dcb.position;
      break;
    case SEEK_FROM_END:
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
  if (count != WHOLE_STRING) {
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
  if (count != WHOLE_STRING) {
    // A counted write takes the variable's own storage, which must be there.
    if (count > variable.size()) signalError(ERR_TYPE_MISMATCH, LOC_PUT_COUNTED);
    writeAtPosition(table, dcb, variable.data(), count, LOC_PUT_COUNTED);
    return;
  }
  writeAtPosition(table, dcb, variable.data(), variable.size(), LOC_PUT_STRING);
}

}  // namespace tilekml
