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
  // elsewhere or without read permission still counts as existing. No file
  // can carry a NUL in its name.
  std::string fullPath;
  FileStatus status;
  if (fileName.find('\0') != std::string::npos || resolveFullPath(fileName, fullPath) != 0 ||
      fullPath.size() > MAX_FULL_PATH || queryPathStatus(fullPath, status) != 0 || status.isDirectory) {
    signalError(ERR_FILE_NOT_FOUND, LOC_KILL_MISSING);
  }

  for (const std::unique_ptr<Dcb>& dcb : table.dcbs) {
    if (dcb && sameNameIgnoringCase(dcb->path, fullPath)) signalError(ERR_ALREADY_OPEN, LOC_KILL_OPEN);
  }

  if (int error = removeFile(fileName)) signalError(systemErrorCode(table, error), LOC_KILL_REFUSED);
}

}  // namespace tilekml
