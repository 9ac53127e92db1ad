// Deleting a file by name, refused while any channel has it open.
#include <string>

#include "errors/error_signal.h"
#include "files/file_channels.h"
#include "files/file_names.h"

namespace tilekml {

void killFile(ChannelTable& table, const StringValue& name) {
  if (name.size() > MAX_NAME_LENGTH) signalError(ERR_BAD_FILE_NAME, LOC_KILL_NAME_TOO_LONG);
  std::string fileName = allocateOrSignal([&] { return std::string(name); }, LOC_KILL_MEMORY);
  if (isDeviceName(fileName)) signalError(ERR_BAD_FILE_NAME, LOC_KILL_DEVICE);

  // A status query needs no access to the file itself, so a file open
  // elsewhere or without read permission still counts as existing. It looks
  // at the entry that the delete removes: a symbolic link there is the link.
  // No file can carry a NUL in its name, nor one its file system's encoding
  // cannot hold.
  std::string systemName;
  NamedEntry where;
  FileStatus status;
  if (fileName.find('\0') != std::string::npos || !fileSystemName(table, fileName, systemName) ||
      locateEntry(systemName, where) != 0 || toolBytesPath(table, where.fullPath).size() > MAX_FULL_PATH ||
      queryEntryStatus(where, status) != 0 || status.isDirectory) {
    signalError(ERR_FILE_NOT_FOUND, LOC_KILL_MISSING);
  }

  // Open under any of its names (another spelling of the path, a hard
  // link): what counts is the file itself.
  for (const std::unique_ptr<Dcb>& dcb : table.dcbs) {
    if (dcb && dcb->device == status.device && dcb->inode == status.inode) {
      signalError(ERR_ALREADY_OPEN, LOC_KILL_OPEN);
    }
  }

  // The entry is removed from the directory that was looked at.
  if (int error = removeEntry(where)) signalError(systemErrorCode(table, error), LOC_KILL_REFUSED);
}

}  // namespace tilekml
