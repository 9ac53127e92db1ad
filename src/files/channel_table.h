// The channel table: the files open on channels 1 to 255.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "errors/error_codes.h"
#include "errors/value_store.h"
#include "files/dcb.h"
#include "files/file_name_encoding.h"
#include "files/platform_file.h"

namespace tilekml {

inline constexpr std::uint16_t FIRST_CHANNEL = 1;
inline constexpr std::uint16_t LAST_CHANNEL = 255;

struct ChannelTable {
  // Slot n holds the control block of channel n; slot 0 is never used.
  std::array<std::unique_ptr<Dcb>, LAST_CHANNEL + 1> dcbs;
  // The channel that print items go to; 0 before any selection.
  std::uint16_t printChannel = 0;
  // Where failed system calls record their platform error number.
  const StoreRoots* store = nullptr;
  // How names reach the file system; null: as the tool's bytes, unchanged.
  FileNameEncoding* nameEncoding = nullptr;
  // Whether writes may wait in the channels' buffers. A run turns it on;
  // without it every write goes to its file as it is made.
  bool writeBehind = false;
  // How space is reserved for waiting bytes: the platform's, or in tests
  // one that fails, to see channels write at once instead.
  int (*reserveSpace)(const PlatformHandle& file, std::uint64_t offset, std::uint64_t length) = reserveFileSpace;
};

inline bool isChannelNumber(std::uint16_t channel) { return channel >= FIRST_CHANNEL && channel <= LAST_CHANNEL; }

// The control block open on a channel, or null (also for a bad number).
inline Dcb* channelDcb(const ChannelTable& table, std::uint16_t channel) {
  return isChannelNumber(channel) ? table.dcbs[channel].get() : nullptr;
}

// The error code of a failed system call: recorded as "APIERR" when the
// table knows its store, and mapped onto the tool's codes.
ErrorCode systemErrorCode(const ChannelTable& table, int platformError);

// The name as the file system spells it; false when its encoding cannot.
bool fileSystemName(const ChannelTable& table, std::string_view toolName, std::string& out);

// A full path from the file system in the tool's bytes, as its length limit
// counts them.
std::string toolBytesPath(const ChannelTable& table, std::string_view fileSystemPath);

// Closes one open channel: sequential output and append files get their
// end-of-file byte at the current position first.
void closeChannel(ChannelTable& table, std::uint16_t channel);

// Closes channels 1 to 255 in increasing order; sequential output files get
// their end-of-file byte.
void closeAllChannels(ChannelTable& table);

// The bytes waiting in every channel's buffer into their files, at a moment
// the run stops to report: the files then hold every byte written. A
// failure has nowhere left to be reported and is passed over.
void writeWaitingBytes(ChannelTable& table) noexcept;

// The same, and the space reserved past each file's end given back, for a
// process about to die of a fault: async-signal-safe.
void settleAllChannels(ChannelTable& table) noexcept;

}  // namespace tilekml
