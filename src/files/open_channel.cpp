// Opening a file on a channel: the checks of the name, the channel, the
// mode and the sharing, then the file itself.
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "errors/error_signal.h"
#include "files/channel_io.h"
#include "files/channel_modes.h"
#include "files/channel_name.h"
#include "files/file_channels.h"
#include "files/file_names.h"

namespace tilekml {
namespace {

constexpr std::size_t MAX_OPTION_LENGTH = 63;  // 64 bytes with its NUL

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

bool isRandomMode(std::uint16_t mode) { return mode >= MODE_RANDOM_READ && mode <= MODE_RANDOM_EXISTING; }

// Each mode refuses some sharings and fills in its default for 0.
void applySharingRules(std::uint16_t& mode, std::uint16_t& share) {
  switch (mode) {
    case MODE_RANDOM:
      if (share != SHARE_DEFAULT) signalError(ERR_BAD_MODE, LOC_OPEN_MODE0_SHARING);
      mode = MODE_RANDOM_READ_WRITE;
      share = SHARE_READ_WRITE;
      break;
    case MODE_SEQUENTIAL_INPUT:
      if (share == SHARE_WRITE) signalError(ERR_BAD_MODE, LOC_OPEN_MODE1_SHARING);
      if (share == SHARE_DEFAULT) share = SHARE_READ_WRITE;
      break;
    case MODE_SEQUENTIAL_NEW:
    case MODE_APPEND:
    case MODE_SEQUENTIAL_REPLACE:
      if (share == SHARE_WRITE || share == SHARE_READ_WRITE) {
        signalError(ERR_BAD_MODE, LOC_OPEN_OUTPUT_SHARING);
      }
      if (share == SHARE_DEFAULT) share = SHARE_READ;
      break;
    case MODE_RANDOM_EXISTING:
      share = SHARE_READ_WRITE;
      break;
    default:
      if (share == SHARE_DEFAULT) share = SHARE_READ_WRITE;
      break;
  }
}

ShareBits shareBitsOf(std::uint16_t share) { return share >= SHARE_NONE ? 0 : static_cast<ShareBits>(share); }

[[noreturn]] void failOpen(ErrorCode code) { signalError(code, LOC_OPEN_FILE); }

// A refused name carries the code its open fails with.
[[noreturn]] void failOpen(const Refusal& refusal) { failOpen(static_cast<ErrorCode>(refusal.error)); }

[[noreturn]] void failOpenSystem(const ChannelTable& table, int platformError) {
  signalError(systemErrorCode(table, platformError), LOC_OPEN_FILE);
}

// A name as given: the file's name, and the option that parentheses in it
// carried.
struct GivenName {
  std::string file;
  std::optional<std::string> option;
};

GivenName takeOption(std::string_view name, bool optionAllowed) {
  GivenName given{std::string(name), std::nullopt};
  std::size_t open = given.file.find('(');
  if (!optionAllowed || open == std::string::npos) return given;
  std::size_t close = given.file.find(')', open + 1);
  if (close == std::string::npos) failOpen(ERR_INVALID_ARGUMENT);
  given.option = given.file.substr(open + 1, close - open - 1);
  given.file = given.file.substr(0, open) + given.file.substr(close + 1);
  if (given.file.size() >= MAX_NAME_LENGTH || given.option->size() > MAX_OPTION_LENGTH) {
    failOpen(ERR_INVALID_ARGUMENT);
  }
  return given;
}

// The name's rules, then the directory it leads to, held open, and the full
// path in the tool's bytes.
NamedEntry locateGivenName(const ChannelTable& table, const GivenName& given, std::string& fullPath) {
  Result<std::string> systemName = checkChannelName(table, given.file, given.option);
  if (!systemName.ok()) failOpen(systemName.refusal());
  NamedEntry where;
  if (int error = locateEntry(systemName.value(), where)) failOpenSystem(table, error);
  // An over-long full path is a bad name; no system call failed, so no
  // platform error is recorded for it.
  if (Result<> fits = checkFullPath(table, where, given.file); !fits.ok()) failOpen(fits.refusal());
  fullPath = toolBytesPath(table, where.fullPath);
  return where;
}

// Both opens must allow what the other one does.
bool sharingAllows(const Dcb& held, FileAccess access, ShareBits share) {
  auto wanted = static_cast<ShareBits>(access);
  auto holding = static_cast<ShareBits>(held.access);
  return (wanted & ~held.share) == 0 && (holding & ~share) == 0;
}

// A channel already open on the same file, or null; one whose sharing
// refuses this open fails it.
Dcb* checkSharing(const ChannelTable& table, const Dcb& opening, FileAccess access, ShareBits share) {
  Dcb* sameFile = nullptr;
  for (const std::unique_ptr<Dcb>& held : table.dcbs) {
    if (held && isSameFile(*held, opening)) {
      if (!sharingAllows(*held, access, share)) failOpenSystem(table, EBUSY);  // the violation the platform cannot see
      sameFile = held.get();
    }
  }
  return sameFile;
}

// A file open on several channels is written at once by each of them, so
// that every channel reads what the others wrote: the ones already open
// put their waiting bytes into the file first.
void joinChannelsOnFile(const ChannelTable& table, Dcb& opening, Dcb& member, FileStatus& status) {
  Dcb* held = &member;
  do {
    if (int error = stopWriteBehind(*held)) failOpenSystem(table, error);
    held = held->nextOnFile;
  } while (held != &member);
  joinFileRing(opening, member);
  if (int error = queryFileStatus(opening.handle, status)) failOpenSystem(table, error);
}

// An append goes on at the end, over an end-of-file byte an earlier close
// left there.
void positionForAppend(const ChannelTable& table, Dcb& dcb) {
  dcb.position = dcb.size;
  if (dcb.size == 0) return;
  char last = 0;
  std::size_t got = 0;
  if (int error = readFileAt(dcb.handle, &last, 1, dcb.size - 1, got)) failOpenSystem(table, error);
  if (got == 1 && last == END_OF_FILE_BYTE) {
    --dcb.size;
    --dcb.position;
  }
}

// Everything after the checks of the name's length, the channel and the
// mode; all that fails here fails at the file site.
void openFileOnChannel(ChannelTable& table, std::string_view name, std::uint16_t mode, std::uint16_t share,
                       std::uint16_t channel, bool optionAllowed, std::int32_t givenRecordLength) {
  GivenName given = takeOption(name, optionAllowed);
  std::string fullPath;
  NamedEntry where = locateGivenName(table, given, fullPath);
  // Memory the open cannot have is code 7 at the file site.
  std::unique_ptr<Dcb> dcb = allocateOrSignal([] { return std::make_unique<Dcb>(); }, LOC_OPEN_FILE);
  dcb->path = std::move(fullPath);

  const ModeRule& rule = MODE_RULES[mode];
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
  Dcb* sameFile = checkSharing(table, *dcb, rule.access, shareBits);
  if (sameFile != nullptr) joinChannelsOnFile(table, *dcb, *sameFile, status);
  // Truncation waits for the sharing check, so a refused open changes nothing.
  if (rule.truncate && status.isRegular && status.size != 0) {
    for (Dcb* other = dcb->nextOnFile; other != dcb.get(); other = other->nextOnFile) other->buffer.held = 0;
    if (int error = truncateFile(dcb->handle)) failOpenSystem(table, error);
    status.size = 0;
  }

  dcb->kind = rule.kind;
  dcb->mode = mode;
  dcb->size = static_cast<std::uint32_t>(status.size);
  dcb->position = 0;
  dcb->column = 0;
  // The name's checks have read the option already.
  dcb->recordLength = given.option        ? *readRecordOption(*given.option)
                      : givenRecordLength ? static_cast<std::uint16_t>(givenRecordLength)
                                          : DEFAULT_RECORD_LENGTH;
  dcb->access = rule.access;
  dcb->share = shareBits;
  if (rule.kind == FileKind::Append) positionForAppend(table, *dcb);

  dcb->buffer.bytes =
      allocateOrSignal([] { return std::make_unique_for_overwrite<std::byte[]>(CHANNEL_BUFFER_SIZE); }, LOC_OPEN_FILE);
  // Writes wait in the buffer only in a regular file that this channel
  // alone has open, and only in a run that asks for it.
  dcb->buffer.direct = !table.writeBehind || !status.isRegular || sameFile != nullptr;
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
