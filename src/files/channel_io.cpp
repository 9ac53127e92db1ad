#include "files/channel_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "errors/error_signal.h"

namespace tilekml {
namespace {

// The other channels on the file may not go on serving the bytes they read
// before. They never hold waiting bytes: a file open on more than one
// channel is written at once.
void forgetOthersBytes(Dcb& dcb) noexcept {
  for (Dcb* other = dcb.nextOnFile; other != &dcb; other = other->nextOnFile) other->buffer.held = 0;
}

// Where a write that fails part way leaves the file: a sequential file
// keeps whole items only, so that its end-of-file byte never lands inside
// a torn one; a binary file, which gets none, keeps every byte that reached
// the disk, as one-byte writes would have left it.
std::uint64_t lengthAfterTornWrite(const Dcb& dcb, std::uint32_t size) {
  bool sequential = dcb.kind == FileKind::SequentialOutput || dcb.kind == FileKind::Append;
  return sequential ? size : KEEP_TORN_WRITE;
}

char* bufferBytes(ChannelBuffer& buffer) { return reinterpret_cast<char*>(buffer.bytes.get()); }

bool continuesWaitingBytes(const Dcb& dcb, std::size_t count) {
  const ChannelBuffer& b = dcb.buffer;
  return b.waiting && dcb.position == std::uint64_t{b.start} + b.held && count <= CHANNEL_BUFFER_SIZE - b.held;
}

// Space for a buffer's worth of bytes from the position. Where it cannot be
// had, the channel writes at once from here on, and what was reserved goes
// back first, so that those writes find the disk as they would have found
// it without any reservation.
bool reserveAhead(const ChannelTable& table, Dcb& dcb) {
  ChannelBuffer& b = dcb.buffer;
  std::uint64_t end = std::uint64_t{dcb.position} + CHANNEL_BUFFER_SIZE;
  if (end <= b.reservedEnd) return true;
  if (table.reserveSpace(dcb.handle, dcb.position, CHANNEL_BUFFER_SIZE) == 0) {
    b.reservedEnd = end;
    return true;
  }
  releaseSpaceBeyondEnd(dcb.handle);
  b.reservedEnd = 0;
  b.direct = true;
  return false;
}

// Whether the bytes now wait in the buffer; false: they are for the file at
// once.
bool takeIntoBuffer(const ChannelTable& table, Dcb& dcb, const char* source, std::size_t count, LocationCode site) {
  ChannelBuffer& b = dcb.buffer;
  if (continuesWaitingBytes(dcb, count)) {
    std::memcpy(bufferBytes(b) + b.held, source, count);
    b.held = static_cast<std::uint32_t>(b.held + count);
    return true;
  }
  if (int error = flushChannel(dcb)) signalError(systemErrorCode(table, error), site);
  b.held = 0;  // what was read may be about to be written over
  // A write of a whole buffer's worth gains nothing by waiting.
  if (b.direct || count >= CHANNEL_BUFFER_SIZE || !reserveAhead(table, dcb)) return false;
  std::memcpy(bufferBytes(b), source, count);
  b.start = dcb.position;
  b.held = static_cast<std::uint32_t>(count);
  b.sizeBefore = dcb.size;
  b.waiting = true;
  return true;
}

// The bytes at the channel's position from its buffer, filled with as much
// of the file from there as it holds when the bytes are not in it. A fill
// that fails or comes back short leaves the verdict to a read of exactly
// the bytes asked for, so a fault past them is never reported.
int readThroughBuffer(Dcb& dcb, char* target, std::size_t count, std::size_t& got) {
  ChannelBuffer& b = dcb.buffer;
  std::uint64_t start = dcb.position;
  std::uint64_t end = start + count;
  if (start >= b.start && end <= std::uint64_t{b.start} + b.held) {
    std::memcpy(target, bufferBytes(b) + (start - b.start), count);
    got = count;
    return 0;
  }
  if (!b.bytes || count > CHANNEL_BUFFER_SIZE) return readFileAt(dcb.handle, target, count, start, got);
  b.held = 0;
  std::size_t fill = std::min<std::uint64_t>(CHANNEL_BUFFER_SIZE, std::max<std::uint64_t>(count, dcb.size - start));
  std::size_t filled = 0;
  if (readFileAt(dcb.handle, bufferBytes(b), fill, start, filled) != 0 || filled < count) {
    return readFileAt(dcb.handle, target, count, start, got);
  }
  b.start = dcb.position;
  b.held = static_cast<std::uint32_t>(filled);
  std::memcpy(target, bufferBytes(b), count);
  got = count;
  return 0;
}

}  // namespace

void writeAtPosition(ChannelTable& table, Dcb& dcb, const char* source, std::size_t count, LocationCode site) {
  std::uint64_t end = std::uint64_t{dcb.position} + count;
  // Past 4 GiB the 32-bit position would wrap onto the start of the file.
  if (end > std::numeric_limits<std::uint32_t>::max()) {
    signalError(systemErrorCode(table, EFBIG), site);
  }
  if (count == 0) return;
  forgetOthersBytes(dcb);
  if (!takeIntoBuffer(table, dcb, source, count, site)) {
    if (int error = writeFileAt(dcb.handle, source, count, dcb.position, lengthAfterTornWrite(dcb, dcb.size))) {
      signalError(systemErrorCode(table, error), site);
    }
  }
  dcb.position = static_cast<std::uint32_t>(end);
  dcb.size = std::max(dcb.size, dcb.position);
}

void readAtPosition(const ChannelTable& table, Dcb& dcb, char* target, std::size_t count, LocationCode site) {
  if (int error = flushChannel(dcb)) signalError(systemErrorCode(table, error), site);
  std::size_t got = 0;
  if (int error = readThroughBuffer(dcb, target, count, got)) signalError(systemErrorCode(table, error), site);
  // The file shrank under the channel: the bytes are not there to read.
  if (got != count) signalError(ERR_READ_PAST_END, site);
  dcb.position = static_cast<std::uint32_t>(dcb.position + count);
}

int flushChannel(Dcb& dcb) noexcept {
  ChannelBuffer& b = dcb.buffer;
  if (!b.waiting) return 0;
  b.waiting = false;
  int error = writeFileAt(dcb.handle, bufferBytes(b), b.held, b.start, lengthAfterTornWrite(dcb, b.sizeBefore));
  if (error != 0) {
    b.held = 0;
    b.direct = true;
  }
  return error;
}

void writeEndOfFileByte(Dcb& dcb) noexcept {
  forgetOthersBytes(dcb);
  ChannelBuffer& b = dcb.buffer;
  if (continuesWaitingBytes(dcb, 1)) {
    bufferBytes(b)[b.held++] = END_OF_FILE_BYTE;
    return;
  }
  flushChannel(dcb);
  b.held = 0;
  writeFileAt(dcb.handle, &END_OF_FILE_BYTE, 1, dcb.position, dcb.size);
}

void settleChannel(Dcb& dcb) noexcept {
  flushChannel(dcb);
  if (dcb.buffer.reservedEnd != 0) {
    releaseSpaceBeyondEnd(dcb.handle);
    dcb.buffer.reservedEnd = 0;
  }
}

int stopWriteBehind(Dcb& dcb) noexcept {
  int error = flushChannel(dcb);
  settleChannel(dcb);
  dcb.buffer.direct = true;
  return error;
}

}  // namespace tilekml
