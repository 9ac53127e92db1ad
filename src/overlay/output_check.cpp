#include "overlay/output_check.h"

#include "files/file_names.h"
#include "files/platform_file.h"
#include "layers/live_package.h"
#include "layers/new_file.h"
#include "overlay/kml_document.h"
#include "overlay/output_naming.h"

namespace tilekml {
namespace {

// The reason of a refused new file, under the name as the user wrote it.
Result<> checkNewOutput(const ChannelTable& names, const std::string& name) {
  std::string onDisk;
  if (!fileSystemName(names, name, onDisk)) {
    return Refusal{name + ": the file system's encoding cannot hold the name", ERR_BAD_FILE_NAME};
  }
  Result<> free = layers::checkNewFile(onDisk);
  if (free.ok()) return DONE;
  std::string reason = free.refusal().message;
  if (reason.starts_with(onDisk + ": ")) reason.erase(0, onDisk.size() + 2);
  std::string message = name + ": " + reason;
  if (free.refusal().error == EEXIST) message += "; it is never replaced";
  return Refusal{message, free.refusal().error};
}

// The classic run writes its document into the work file first and stops
// at its creation when an earlier run left one behind.
Result<> checkWorkFile(const ChannelTable& names) {
  std::string onDisk;
  NamedEntry where;
  FileStatus status;
  if (!fileSystemName(names, WORK_FILE_NAME, onDisk) || locateEntry(onDisk, where) != 0 ||
      queryEntryStatus(where, status) != 0) {
    return DONE;
  }
  return Refusal{std::string(WORK_FILE_NAME) +
                     " is left from an earlier run that stopped; it is safe to remove once its contents are not wanted",
                 EEXIST};
}

}  // namespace

Result<> checkOutputBeforeRun(const RunRequest& request, const ChannelTable& names) {
  if (!request.answers) return DONE;
  const layers::OutputKind& kind = request.live ? layers::liveOutputKind(*request.live) : layers::KML_FILE;
  std::string name = layers::outputFileName(request.answers->fileName, kind);
  if (Result<> checked = checkFileName(names, name); !checked.ok()) return checked;
  if (Result<> checked = checkNewOutput(names, name); !checked.ok()) return checked;
  if (request.live) return DONE;
  if (Result<> checked = checkWorkFile(names); !checked.ok()) return checked;
  return checkNewOutput(names, std::string(WORK_FILE_NAME));
}

}  // namespace tilekml
