// Moving bytes between a channel and its file. Writes wait in the
// channel's buffer, in space reserved ahead of them, and reach the file
// when the buffer is full, before the channel reads and at every end;
// where no space can be reserved they go to the file at once, as each
// statement makes them. Reads are served from the buffer.
#pragma once

#include <cstddef>

#include "errors/location_codes.h"
#include "files/channel_table.h"

namespace tilekml {

// `count` bytes at the channel's position, which moves past them. A
// failure is signalled at `site` and leaves the position and size alone.
void writeAtPosition(ChannelTable& table, Dcb& dcb, const char* source, std::size_t count, LocationCode site);

// `count` bytes from the channel's position into `target`, and the
// position past them.
void readAtPosition(const ChannelTable& table, Dcb& dcb, char* target, std::size_t count, LocationCode site);

// The waiting bytes into the file: the platform's error number, or 0.
// After a failure the channel writes at once, its waiting bytes dropped.
// Async-signal-safe, as is everything here that is noexcept.
int flushChannel(Dcb& dcb) noexcept;

// The end-of-file byte a closing sequential file gets after its bytes;
// the size and position stay. Unchecked: the file is going away.
void writeEndOfFileByte(Dcb& dcb) noexcept;

// What a channel leaves when the run lets go of it: the waiting bytes in
// the file and the space reserved past its end given back.
void settleChannel(Dcb& dcb) noexcept;

// From now on every write of the channel goes to the file at once; first
// its waiting bytes go there (the error number when they cannot, or 0).
int stopWriteBehind(Dcb& dcb) noexcept;

}  // namespace tilekml
