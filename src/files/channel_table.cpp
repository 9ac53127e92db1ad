#include "files/channel_table.h"

#include "errors/error_log.h"
#include "errors/error_signal.h"
#include "errors/platform_errors.h"
#include "files/channel_io.h"
#include "files/file_channels.h"

namespace tilekml {

ErrorCode systemErrorCode(const ChannelTable& table, int platformError) {
  return table.store != nullptr ? recordSystemError(*table.store, platformError) : mapPlatformError(platformError);
}

bool fileSystemName(const ChannelTable& table, std::string_view toolName, std::string& out) {
  if (table.nameEncoding == nullptr) {
    out = toolName;
    return true;
  }
  return table.nameEncoding->toFileSystem(toolName, out);
}

std::string toolBytesPath(const ChannelTable& table, std::string_view fileSystemPath) {
  if (table.nameEncoding == nullptr) return std::string(fileSystemPath);
  return table.nameEncoding->toToolBytes(fileSystemPath);
}

void closeChannel(ChannelTable& table, std::uint16_t channel) {
  std::unique_ptr<Dcb> dcb = std::move(table.dcbs[channel]);
  if (!dcb) return;
  if (dcb->kind == FileKind::SequentialOutput || dcb->kind == FileKind::Append) writeEndOfFileByte(*dcb);
  settleChannel(*dcb);
  // The buffer and the handle go with the control block.
}

void closeAllChannels(ChannelTable& table) {
  for (std::uint16_t channel = FIRST_CHANNEL; channel <= LAST_CHANNEL; ++channel) {
    closeChannel(table, channel);
  }
}

void writeWaitingBytes(ChannelTable& table) noexcept {
  for (const std::unique_ptr<Dcb>& dcb : table.dcbs) {
    if (dcb) flushChannel(*dcb);
  }
}

void settleAllChannels(ChannelTable& table) noexcept {
  for (const std::unique_ptr<Dcb>& dcb : table.dcbs) {
    if (dcb) settleChannel(*dcb);
  }
}

void closeChannels(ChannelTable& table, std::initializer_list<std::uint16_t> channels) {
  if (channels.size() == 0) {
    closeAllChannels(table);
    return;
  }
  for (std::uint16_t channel : channels) {
    if (!isChannelNumber(channel)) signalError(ERR_BAD_CHANNEL, LOC_CLOSE_CHANNEL_RANGE);
    closeChannel(table, channel);  // a channel that is not open is passed over
  }
}

}  // namespace tilekml
