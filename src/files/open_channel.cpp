// Opening a file on a channel: the checks of the name, the channel, the
// mode and the sharing, then the file itself.
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "errors/error_signal.h"
#include "files/file_channels.h"
#include "files/file_names.h"

namespace tilekml {
namespace {

constexpr std::uint16_t MAX_MODE = 11;
constexpr std::size_t MAX_OPTION_LENGTH = 63;  // 64 bytes with its NUL

constexpr std::uint16_t SHARE_DEFAULT = 0;
constexpr std::uint16_t SHARE_READ = 1;
constexpr std::uint16_t SHARE_WRITE = 2;
constexpr std::uint16_t SHARE_READ_WRITE = 3;
constexpr std::uint16_t SHARE_NONE = 4;  // and every larger value

struct ModeRule {
  FileKind kind;
  FileAccess access;
  OpenRule rule;
  bool truncate;
};

// By open mode; mode 0 never gets here, it has become mode 6.
constexpr ModeRule MODE_RULES[MAX_MODE + 1] = {
    {FileKind::Random, FileAccess::ReadWrite, OpenRule::OpenOrCreate, false},
    {FileKind::SequentialInput, FileAccess::Read, OpenRule::MustExist, false},
    {FileKind::SequentialOutput, FileAccess::Write, OpenRule::CreateNew, false},
    {FileKind::Append, FileAccess::ReadWrite, OpenRule::OpenOrCreate, false},
    {FileKind::Random, FileAccess::Read, OpenRule::MustExist, false},
    {FileKind::Random, FileAccess::Write, OpenRule::OpenOrCreate, false},
    {FileKind::Random, FileAccess::ReadWrite, OpenRule::OpenOrCreate, false},
    {FileKind::Random, FileAccess::ReadWrite, OpenRule::MustExist, false},
    {FileKind::BinaryRead, FileAccess::Read, OpenRule::MustExist, false},
    {FileKind::BinaryWrite, FileAccess::Write, OpenRule::CreateNew, false},
    {FileKind::BinaryReadWrite, FileAccess::ReadWrite, OpenRule::OpenOrCreate, false},
    {FileKind::SequentialOutput, FileAccess::Write, OpenRule::OpenOrCreate, true},
};

bool isRandomMode(std::uint16_t mode) { return mode >= 4 && mode <= 7; }

// Each mode refuses some sharings and fills in its default for 0.
void applySharingRules(std::uint16_t& mode, std::uint16_t& share) {
  switch (mode) {
    case 0:
      if (share != SHARE_DEFAULT) signalError(ERR_BAD_MODE, LOC_OPEN_MODE0_SHARING);
      mode = 6;
      share = SHARE_READ_WRITE;
      break;
    case 1:
      if (share == SHARE_WRITE) signalError(ERR_BAD_MODE, LOC_OPEN_MODE1_SHARING);
      if (share == SHARE_DEFAULT) share = SHARE_READ_WRITE;
      break;
    case 2:
    case 3:
    case 11:
      if (share == SHARE_WRITE || share == SHARE_READ_WRITE) {
        signalError(ERR_BAD_MODE, LOC_OPEN_OUTPUT_SHARING);
      }
      if (share == SHARE_DEFAULT) share = SHARE_READ;
      break;
    case 7:
      share = SHARE_READ_WRITE;
      break;
    default:
      if (share == SHARE_DEFAULT) share = SHARE_READ_WRITE;
      break;
  }
}

ShareBits shareBitsOf(std::uint16_t share) { return share >= SHARE_NONE ? 0 : static_cast<ShareBits>(share); }

[[noreturn]] void failOpen(ErrorCode code) { signalError(code, LOC_OPEN_FILE); }

[[noreturn]] void failOpenSystem(const ChannelTable& table, int platformError) {
  signalError(systemErrorCode(table, platformError), LOC_OPEN_FILE);
}

// A record length option: decimal digits only, 1..2048.
bool readRecordOption(std::string_view option, std::uint16_t& out) {
  if (option.empty() || option.size() > 4) return false;
  unsigned value = 0;
  for (char c : option) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > MAX_RECORD_LENGTH) return false;
  out = static_cast<std::uint16_t>(value);
  return true;
}

// Both opens must allow what the other one does.
bool sharingAllows(const Dcb& held, FileAccess access, ShareBits share) {
  auto wanted = static_cast<ShareBits>(access);
  auto holding = static_cast<ShareBits>(held.access);
  return (wanted & ~held.share) == 0 && (holding & ~share) == 0;
}

// The option, the name and the file itself, once the name, channel, mode
// and sharing have passed: everything that fails here fails at the file
// site.
void openFileOnChannel(ChannelTable& table, std::string_view name, std::uint16_t mode, std::uint16_t share,
                       std::uint16_t channel, bool optionAllowed, std::int32_t givenRecordLength) {
  std::uint16_t recordLength =
      givenRecordLength == 0 ? DEFAULT_RECORD_LENGTH : static_cast<std::uint16_t>(givenRecordLength);

  std::string fileName(name);
  std::string option;
  bool hasOption = false;
  std::size_t open = fileName.find('(');
  if (optionAllowed && open != std::string::npos) {
    std::size_t close = fileName.find(')', open + 1);
    if (close == std::string::npos) failOpen(ERR_INVALID_ARGUMENT);
    option = fileName.substr(open + 1, close - open - 1);
    fileName = fileName.substr(0, open) + fileName.substr(close + 1);
    if (fileName.size() >= MAX_NAME_LENGTH || option.size() > MAX_OPTION_LENGTH) {
      failOpen(ERR_INVALID_ARGUMENT);
    }
    hasOption = true;
  }

  if (fileName.empty()) failOpen(ERR_BAD_FILE_NAME);
  // The tool opens no devices: the keyboard, screen, printers and serial
  // ports are refused as file names.
  if (isDeviceName(fileName)) failOpen(ERR_BAD_FILE_NAME);
  // There are no drive letters here: a name that passes is used as it is.
  if (!hasAcceptableDrivePrefix(fileName)) failOpen(ERR_INVALID_ARGUMENT);
  if (hasOption && !readRecordOption(option, recordLength)) failOpen(ERR_INVALID_ARGUMENT);
  // A NUL would cut the name short, so the file opened would be another.
  if (hasWildcard(fileName) || fileName.find('\0') != std::string::npos) {
    failOpen(ERR_BAD_FILE_NAME);
  }

  const ModeRule& rule = MODE_RULES[mode];
  // Memory the open cannot have is code 7 at the file site.
  std::unique_ptr<Dcb> dcb = allocateOrSignal([] { return std::make_unique<Dcb>(); }, LOC_OPEN_FILE);
  if (rule.kind == FileKind::Random) {
    dcb->recordBuffer =
        allocateOrSignal([&] { return std::make_unique_for_overwrite<std::byte[]>(recordLength); }, LOC_OPEN_FILE);
  }

  // Every check above counts and looks at the tool's own bytes; the file
  // system gets the name in its own encoding, or no file at all.
  std::string systemName;
  if (!fileSystemName(table, fileName, systemName)) failOpen(ERR_BAD_FILE_NAME);
  NamedEntry where;
  if (int error = locateEntry(systemName, where)) failOpenSystem(table, error);
  dcb->path = toolBytesPath(table, where.fullPath);
  // An over-long full path is a bad name; no system call failed, so no
  // platform error is recorded for it.
  if (dcb->path.size() > MAX_FULL_PATH) failOpen(ERR_BAD_FILE_NAME);

  // A file the channel may write is never reached through a link planted at
  // its name, whether the open creates it, truncates it or writes into it.
  LinkRule links = rule.access == FileAccess::Read ? LinkRule::Follow : LinkRule::Refuse;
  if (int error = openEntry(where, rule.access, rule.rule, links, dcb->handle)) failOpenSystem(table, error);
  FileStatus status;
  if (int error = queryFileStatus(dcb->handle, status)) failOpenSystem(table, error);
  // A directory opens for reading here but is no file to any channel.
  if (status.isDirectory) failOpenSystem(table, EISDIR);
  // Positions and sizes are 32-bit; a longer file cannot be worked on.
  if (status.size > std::numeric_limits<std::uint32_t>::max()) failOpenSystem(table, EFBIG);
  dcb->device = status.device;
  dcb->inode = status.inode;

  ShareBits shareBits = shareBitsOf(share);
  for (const std::unique_ptr<Dcb>& held : table.dcbs) {
    if (held && isSameFile(*held, *dcb) && !sharingAllows(*held, rule.access, shareBits)) {
      failOpenSystem(table, EBUSY);  // the sharing violation the platform cannot see
    }
  }
  // Truncation waits for the sharing check, so a refused open changes nothing.
  if (rule.truncate && status.isRegular && status.size != 0) {
    forgetReadBytes(table, *dcb);
    if (int error = truncateFile(dcb->handle)) failOpenSystem(table, error);
    status.size = 0;
  }

  dcb->kind = rule.kind;
  dcb->mode = mode;
  dcb->size = static_cast<std::uint32_t>(status.size);
  dcb->position = 0;
  dcb->column = 0;
  dcb->width = 0;
  dcb->recordLength = recordLength;
  dcb->access = rule.access;
  dcb->share = shareBits;

  if (rule.kind == FileKind::Append) {
    dcb->position = dcb->size;
    // The next write replaces an end-of-file byte left by an earlier close.
    if (dcb->size != 0) {
      char last = 0;
      std::size_t got = 0;
      if (int error = readFileAt(dcb->handle, &last, 1, dcb->size - 1, got)) {
        failOpenSystem(table, error);
      }
      if (got == 1 && last == END_OF_FILE_BYTE) {
        --dcb->size;
        --dcb->position;
      }
    }
  }

  dcb->readBuffer =
      allocateOrSignal([] { return std::make_unique_for_overwrite<std::byte[]>(READ_BUFFER_SIZE); }, LOC_OPEN_FILE);
  table.dcbs[channel] = std::move(dcb);
}

}  // namespace

void openChannel(ChannelTable& table, const StringValue& name, std::uint16_t mode, std::uint16_t share,
                 std::uint16_t channel, bool hasRecordLength, std::int32_t recordLength) {
  if (name.size() > MAX_NAME_LENGTH) signalError(ERR_BAD_FILE_NAME, LOC_OPEN_NAME_TOO_LONG);
  if (!isChannelNumber(channel)) signalError(ERR_BAD_CHANNEL, LOC_OPEN_CHANNEL_RANGE);
  if (table.dcbs[channel]) signalError(ERR_ALREADY_OPEN, LOC_OPEN_ALREADY_OPEN);
  if (mode > MAX_MODE) signalError(ERR_BAD_MODE, LOC_OPEN_MODE_RANGE);
  applySharingRules(mode, share);

  std::int32_t givenRecordLength = 0;
  if (hasRecordLength) {
    if (!isRandomMode(mode)) signalError(ERR_BAD_MODE, LOC_OPEN_RECORD_MODE);
    if (recordLength < 1 || recordLength > MAX_RECORD_LENGTH) {
      signalError(ERR_INVALID_ARGUMENT, LOC_OPEN_RECORD_LENGTH);
    }
    givenRecordLength = recordLength;
  }

  // Parentheses carry an option only for the printer and serial devices and
  // for random files without a record length; elsewhere they are part of
  // the name.
  bool optionAllowed = startsWithOptionDevice(name) || (isRandomMode(mode) && !hasRecordLength);
  openFileOnChannel(table, name, mode, share, channel, optionAllowed, givenRecordLength);
}

}  // namespace tilekml
