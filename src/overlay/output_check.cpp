#include "overlay/output_check.h"

#include "files/channel_name.h"
#include "files/platform_file.h"
#include "layers/new_file.h"
#include "overlay/kml_document.h"
#include "overlay/live_output.h"

namespace tilekml {
namespace {

// The reason of a refused new file, under the name as the user wrote it.
std::optional<std::string> checkNewOutput(const ChannelTable& names, const std::string& name) {
  std::string onDisk;
  if (!fileSystemName(names, name, onDisk)) return name + ": the file system's encoding cannot hold the name";
  std::optional<layers::OutputError> refused = layers::checkNewFile(onDisk);
  if (!refused) return std::nullopt;
  std::string reason = refused->message;
  if (reason.starts_with(onDisk + ": ")) reason.erase(0, onDisk.size() + 2);
  std::string message = name + ": " + reason;
  if (refused->error == EEXIST) message += "; it is never replaced";
  return message;
}

// The classic run writes its document into the work file first and stops
// at its creation when an earlier run left one behind.
std::optional<std::string> checkWorkFile(const ChannelTable& names) {
  std::string onDisk;
  NamedEntry where;
  FileStatus status;
  if (!fileSystemName(names, WORK_FILE_NAME, onDisk) || locateEntry(onDisk, where) != 0 ||
      queryEntryStatus(where, status) != 0) {
    return std::nullopt;
  }
  return std::string(WORK_FILE_NAME) +
         " is left from an earlier run that stopped; it is safe to remove once its contents are not wanted";
}

}  // namespace

std::optional<std::string> refusedFileName(const ChannelTable& names, const std::string& name) {
  Result<std::string> onDisk = checkChannelName(names, name);
  if (!onDisk.ok()) return onDisk.refusal().message;
  // A directory that cannot be looked at is for the check of the new file
  // to name.
  NamedEntry where;
  if (locateEntry(onDisk.value(), where) != 0) return std::nullopt;
  if (Result<> fits = checkFullPath(names, where, name); !fits.ok()) return fits.refusal().message;
  return std::nullopt;
}

std::optional<std::string> checkOutputBeforeRun(const RunRequest& request, const ChannelTable& names) {
  if (!request.answers) return std::nullopt;
  std::string name = request.answers->fileName + std::string(request.live ? liveFileExtension(*request.live) : ".kml");
  if (auto refused = refusedFileName(names, name)) return refused;
  if (auto refused = checkNewOutput(names, name)) return refused;
  if (!request.live) {
    if (auto refused = checkWorkFile(names)) return refused;
    if (auto refused = checkNewOutput(names, WORK_FILE_NAME)) return refused;
  }
  return std::nullopt;
}

}  // namespace tilekml
