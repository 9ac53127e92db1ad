#include "overlay/output_naming.h"

#include "errors/error_codes.h"
#include "files/file_names.h"

namespace tilekml {

Result<> checkFileName(const ChannelTable& names, const std::string& name) {
  auto refused = [&](std::string reason) { return Refusal{name + ": " + std::move(reason), ERR_BAD_FILE_NAME}; };
  if (name.size() > MAX_NAME_LENGTH) {
    return refused("the name is longer than " + std::to_string(MAX_NAME_LENGTH) + " bytes");
  }
  if (hasWildcard(name)) return refused("a file name may not hold \"?\" or \"*\"");
  if (isDeviceName(name)) return refused("a device name is no file name");
  if (!hasAcceptableDrivePrefix(name)) return refused("the text before the colon is no drive letter");
  std::string onDisk;
  if (!fileSystemName(names, name, onDisk)) return refused("the file system's encoding cannot hold the name");
  NamedEntry where;
  if (locateEntry(onDisk, where) == 0 && toolBytesPath(names, where.fullPath).size() > MAX_FULL_PATH) {
    return refused("its full path is longer than " + std::to_string(MAX_FULL_PATH) + " bytes");
  }
  return DONE;
}

std::string outputFileNameOf(const Runtime& rt, std::string_view answer, const layers::OutputKind& kind) {
  const layers::NameAnswer from =
      rt.run.frontend == Frontend::CommandLine ? layers::NameAnswer::COMMAND_LINE : layers::NameAnswer::DIALOGUE;
  return layers::outputFileName(answer, kind, from);
}

Result<std::string> outputPathOf(const Runtime& rt, const std::string& name) {
  if (Result<> checked = checkFileName(rt.channels, name); !checked.ok()) return checked.refusal();
  std::string onDisk;
  if (!fileSystemName(rt.channels, name, onDisk)) return Refusal{name, ERR_BAD_FILE_NAME};
  return onDisk;
}

}  // namespace tilekml
